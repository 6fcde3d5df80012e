// The save-slot screen over slot files staged in the cloud stand-in's folder and read by the
// progress's own refresh: nine used slots give three pages with a name in every row;
// none gives the free text on page one and empty later pages; while files are read every row shows
// the waiting text until the waiting alert was seen; 5 s without a newly settled slot shows that
// alert and reloads without waiting; an unreadable slot raises its alert once per Show; a row whose
// slot comes out as -1 is ignored.
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Screens/SelectSlotScreen.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/Scripts/Screens/FrontEndTestSupport.h"
#include "Tests/Game/UI/UiTestSupport.h"

namespace SelectSlotScreenTest
{
using Game::GameProgress;
using Game::SelectSlotScreen;
using Game::SlotRecord;
namespace L = Game::GraphRuntimeLiterals;

class SelectSlotScreenTest : public GameTest::PuzzleFixture
{
  public:
    qv::Ref<TarvoEngine::GameObject> MakeObject(const char* name) { return Make(name); }

  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        cloud.emplace();
        // Selecting a slot applies its volume, which the preferences keep.
        GameTest::UiPreferences().clear();
        queries.emplace(&SetScriptingShellQueries, GameTest::UiShellQueries(), GetScriptingShellQueries());
        s_DeltaTime = 1.0f;
        s_Time = 1.0f;
        progress = Add<GameProgress>(Make("Progress"));
        FrontEndTest::MenuBuild build = FrontEndTest::BuildMenu(*this);
        menu = build.menu;
        qv::Ref<TarvoEngine::GameObject> root = Make("Slots");
        screen = Add<SelectSlotScreen>(root);
        screen->slotRows = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(SelectSlotScreen::kRowsPerPage);
        for (int32_t r = 0; r < SelectSlotScreen::kRowsPerPage; ++r)
        {
            qv::Ref<TarvoEngine::GameObject> row = Child(root, ("Row " + std::to_string(r)).c_str());
            Add<Game::LabelWidget>(row);
            Add<Game::LocalizeComponent>(row);
            screen->slotRows->Data()[r] = row;
        }
        screen->previousButton = Child(root, "Previous");
        screen->nextButton = Child(root, "Next");
        root->SetActive(false);
    }
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        cloud.reset();
        queries.reset();
    }
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    }
    qv::Ref<TarvoEngine::GameObject> Row(int32_t r) { return screen->slotRows->Data()[r]; }
    std::string RowText(int32_t r)
    {
        qv::Ref<System::String> t = Row(r)->GetComponent<Game::LabelWidget>()->GetText();
        return t.IsNull() ? "<null>" : t->ToUtf8();
    }
    bool RowShown(int32_t r) { return Row(r)->get_activeSelf(); }
    // Slot files for `used` games; the other slots' files absent, or with `othersPresent` there but
    // not downloaded; then the refresh that reads them.
    void Stage(int32_t used, bool othersPresent = false)
    {
        FrontEndTest::WriteSlotFiles(othersPresent ? GameProgress::kSlotCount : used);
        for (int32_t i = used; othersPresent && i < GameProgress::kSlotCount; ++i)
            Cloud().notDownloaded.insert(FrontEndTest::SlotPath(i));
        Reload();
    }
    void Reload()
    {
        s_Time += 1.0f;
        progress->Reinitialise(false);
        ASSERT_TRUE(progress->get_Ready());
    }
    void AllDownloading()
    {
        for (int32_t i = 0; i < GameProgress::kSlotCount; ++i)
            Cloud().downloading.insert(FrontEndTest::SlotPath(i));
    }
    void Frame()
    {
        s_Time += s_DeltaTime;
        screen->Update();
    }
    FrontEndTest::FakeCloud& Cloud() { return cloud->cloud; }

    std::optional<FrontEndTest::ScopedFakeCloud> cloud;
    std::optional<ScopedGlobal<ScriptingShellQueries>> queries;
    qv::Ref<GameProgress> progress;
    qv::Ref<Game::MainMenu> menu;
    qv::Ref<SelectSlotScreen> screen;
};

TEST_F(SelectSlotScreenTest, NineUsedSlotsGiveThreePagesWithANameInEveryRow)
{
    screen->Show(menu);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Cloud().downloadPasses, 1);
    Stage(9);
    Frame();
    for (int32_t page = 0; page < 3; ++page)
    {
        for (int32_t r = 0; r < 3; ++r)
        {
            EXPECT_TRUE(RowShown(r)) << page << r;
            EXPECT_EQ(RowText(r), "Game " + std::to_string(page * 3 + r));
        }
        EXPECT_EQ(screen->previousButton->get_activeSelf(), page > 0) << page;
        EXPECT_EQ(screen->nextButton->get_activeSelf(), page < 2) << page;
        screen->NextPage();
    }
    screen->FirstPage();
    EXPECT_EQ(RowText(0), "Game 0");
}

TEST_F(SelectSlotScreenTest, NoUsedSlotShowsTheFreeTextOnPageOneAndEmptyLaterPages)
{
    screen->Show(menu);
    Stage(0);
    Frame();
    for (int32_t r = 0; r < 3; ++r)
    {
        EXPECT_TRUE(RowShown(r));
        EXPECT_EQ(RowText(r), L::SlotRowFreeKey()->ToUtf8());
    }
    EXPECT_FALSE(screen->nextButton->get_activeSelf());
    screen->NextPage();
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_FALSE(RowShown(r)) << r;
    // A free row hands the first free slot on: the slot-creation screen comes next.
    screen->FirstPage();
    screen->SelectRow1();
    EXPECT_EQ(menu->get_CurrentScreen(), Game::MainMenu::kCreateSlotScreen);
}

TEST_F(SelectSlotScreenTest, WhileFilesAreReadRowsWaitUntilTheStallAlertThenReloadWithoutWaiting)
{
    AllDownloading();
    screen->Show(menu);
    // Show asked for a reload; nothing settles.
    for (int32_t second = 1; second <= 4; ++second)
    {
        Frame();
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_EQ(RowText(r), L::SlotRowWaitingKey()->ToUtf8()) << second;
        screen->SelectRow0();
        EXPECT_EQ(menu->get_CurrentScreen(), Game::MainMenu::kNoScreen) << "a press while waiting is ignored";
    }
    EXPECT_TRUE(Cloud().alerts.empty());
    Frame();
    ASSERT_EQ(Cloud().alerts.size(), 1u);
    EXPECT_EQ(Cloud().alerts[0], L::SlotWaitAlertTitleKey()->ToUtf8());
    EXPECT_TRUE(screen->get_WaitAlertShown());
    EXPECT_TRUE(progress->get_Ready()) << "the reload no longer waits";
    EXPECT_FALSE(progress->AllSlotsSettled());
    Frame();
    EXPECT_NE(RowText(0), L::SlotRowWaitingKey()->ToUtf8()) << "the player has seen the alert";
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Cloud().alerts.size(), 1u) << "once until dismissed";
    Cloud().dismissed = true;
    Frame();
    EXPECT_FALSE(screen->get_WaitAlertShown());
}

TEST_F(SelectSlotScreenTest, ASlotSettlingWithinFiveSecondsDefersTheAlert)
{
    AllDownloading();
    screen->Show(menu);
    Frame();
    Frame();
    FrontEndTest::WriteSlotFiles(1);
    Cloud().downloading.erase(FrontEndTest::SlotPath(0));
    Frame();
    ASSERT_TRUE(progress->HasState(0, Game::SlotState::Ready));
    Frame();
    Frame();
    EXPECT_TRUE(Cloud().alerts.empty()) << "a slot settled during the 5 s";
    EXPECT_FALSE(progress->get_Ready()) << "the reload still waits";
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Cloud().alerts.size(), 1u) << "then 5 s without one";
}

TEST_F(SelectSlotScreenTest, AnUnreadableSlotRaisesItsAlertOncePerShow)
{
    for (int show = 0; show < 2; ++show)
    {
        FrontEndTest::WriteSlotFiles(0);
        FrontEndTest::WriteUnreadableSlotFile(1);
        screen->Show(menu);
        ASSERT_TRUE(progress->HasState(1, Game::SlotState::Ready | Game::SlotState::Unreadable));
        Frame();
        ASSERT_EQ(Cloud().alerts.size(), size_t(show + 1)) << show;
        EXPECT_EQ(Cloud().alerts.back(), L::SlotUnreadableAlertTitleKey()->ToUtf8());
        EXPECT_EQ(RowText(0), L::SlotRowUnavailableKey()->ToUtf8());
        EXPECT_TRUE(screen->get_UnreadableAlertShown());
        Cloud().dismissed = true;
        Frame();
        EXPECT_FALSE(screen->get_UnreadableAlertShown());
        Reload();
        Frame();
        EXPECT_EQ(Cloud().alerts.size(), size_t(show + 1)) << "further refreshes only show the text";
        EXPECT_EQ(RowText(0), L::SlotRowUnavailableKey()->ToUtf8());
    }
}

TEST_F(SelectSlotScreenTest, ARowWhoseSlotIsMinusOneIsIgnoredAndAUsedRowSelectsItsSlot)
{
    screen->Show(menu);
    // Two games; the other files are present but not downloaded, so no slot is free.
    Stage(2, true);
    ASSERT_TRUE(progress->HasState(2, Game::SlotState::Stale));
    Frame();
    ASSERT_EQ(progress->FirstFreeSlot(), -1);
    GameTest::FailedAsserts asserts;
    screen->SelectRow2();
    EXPECT_TRUE(asserts.empty());
    EXPECT_EQ(progress->get_CurrentIndex(), -1);
    EXPECT_EQ(menu->get_CurrentScreen(), Game::MainMenu::kNoScreen);
    screen->SelectRow1();
    EXPECT_EQ(progress->get_CurrentIndex(), 1);
    EXPECT_EQ(menu->get_CurrentScreen(), Game::MainMenu::kGameMenuScreen);
}
} // namespace SelectSlotScreenTest
