// The level screen built in code: a list of three entries under a centring list, a default entry
// and two labels. Play hands the centred entry's number to the main menu, the default entry's
// while nothing is centred; a click on another entry while nothing is centred centres it; coming
// back from a directly played level centres the list on that level once.
#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/Screens/SelectLevelScreen.h"
#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Tests/Game/Scripts/Screens/FrontEndTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

namespace SelectLevelScreenTest
{
using Game::LevelListEntry;
using Game::SelectLevelScreen;

class SelectLevelScreenTest : public GameTest::GameFixture
{
  public:
    // Public so that code outside the class that is handed the fixture, as BuildMenu is with
    // *this, can create objects through it.
    qv::Ref<TarvoEngine::GameObject> MakeObject(const char* name) { return Make(name); }

  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        loader = Add<Game::LevelLoader>(Make("Loader"));
        menu = FrontEndTest::BuildMenu(*this).menu;
        qv::Ref<TarvoEngine::GameObject> root = Make("Levels");
        screen = Add<SelectLevelScreen>(root);
        qv::Ref<TarvoEngine::GameObject> list = Child(root, "List");
        screen->centerList = Add<Game::CenterOnChild>(list);
        for (int32_t i = 0; i < 3; ++i)
        {
            // Entry i carries level number i and the keys LEVEL_i and LEVEL_i_TEXT, so a label's
            // text tells which entry it was filled from.
            entries[i] = Add<LevelListEntry>(Child(list, ("Entry " + std::to_string(i)).c_str()));
            entries[i]->levelNumber = i;
            entries[i]->titleKey = Text(("LEVEL_" + std::to_string(i)).c_str());
            entries[i]->descriptionKey = Text(("LEVEL_" + std::to_string(i) + "_TEXT").c_str());
        }
        // The middle entry, so that choosing level 1 can't be mistaken for simply taking the first
        // or the last of the list.
        screen->defaultEntry = entries[1];
        screen->titleLabel = Add<Game::LabelWidget>(Child(root, "Title"));
        screen->descriptionLabel = Add<Game::LabelWidget>(Child(root, "Description"));
        screen->transitionTime = 0.5f;
        root->SetActive(false);
    }
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    }
    std::string Title() { return screen->titleLabel->GetText()->ToUtf8(); }

    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<Game::MainMenu> menu;
    qv::Ref<SelectLevelScreen> screen;
    qv::Ref<LevelListEntry> entries[3];
};

TEST_F(SelectLevelScreenTest, PlayHandsTheCentredEntryElseTheDefaultOne)
{
    screen->Show(menu);
    EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(screen->centerList->get_CenteredObject().IsNull()) << "a first visit of the run";
    EXPECT_EQ(Title(), "LEVEL_1");
    // With nothing centred, Play falls back on the default entry. It passes on the level number
    // and also moves the menu to its next screen.
    screen->Play();
    EXPECT_EQ(menu->get_SelectedLevel(), 1);
    EXPECT_EQ(menu->get_CurrentScreen(), Game::MainMenu::kLevelChosenScreen);
    screen->centerList->CenterOn(entries[2]->get_gameObject(), true, 8.0f);
    // The labels are checked after an explicit refresh, which takes the title and the description
    // from the entry that is now centred.
    screen->Refresh();
    EXPECT_EQ(Title(), "LEVEL_2");
    EXPECT_EQ(screen->descriptionLabel->GetText()->ToUtf8(), "LEVEL_2_TEXT");
    screen->Play();
    EXPECT_EQ(menu->get_SelectedLevel(), 2);
    EXPECT_EQ(screen->GetTransitionTime(), 0.5f);
}

TEST_F(SelectLevelScreenTest, AClickWhileNothingIsCentredCentresTheEntryAndTheDefaultOnePlays)
{
    screen->Show(menu);
    // The first click on entry 0 only centres it and the selected level stays at -1, which means
    // none. The second click finds it centred and plays it.
    screen->OnEntryClicked(entries[0]->get_gameObject());
    EXPECT_EQ(screen->centerList->get_CenteredObject().get(), entries[0]->get_gameObject().get());
    EXPECT_EQ(screen->centerList->springStrength, SelectLevelScreen::kClickSpringStrength);
    EXPECT_EQ(menu->get_SelectedLevel(), -1) << "a click that centres plays nothing";
    screen->OnEntryClicked(entries[0]->get_gameObject());
    EXPECT_EQ(menu->get_SelectedLevel(), 0);

    // The first list has a centred entry by now, so a new one is needed to get back to the state
    // with nothing centred. There a click on the default entry plays at once and leaves the list
    // uncentred.
    qv::Ref<Game::CenterOnChild> fresh = Add<Game::CenterOnChild>(Make("Other list"));
    screen->centerList = fresh;
    screen->OnEntryClicked(entries[1]->get_gameObject());
    EXPECT_EQ(menu->get_SelectedLevel(), 1) << "the default entry stands for the centred one";
    EXPECT_TRUE(fresh->get_CenteredObject().IsNull());
}

TEST_F(SelectLevelScreenTest, BackFromADirectlyPlayedLevelTheListCentresOnItOnce)
{
    GameTest::FrameClock clock; // the loader's load, which stops at once here, reads the clock
    // Sets up the return from play first and then makes level 2 the current one, so the first Show
    // has a level to centre on, and it is not the default entry.
    FrontEndTest::ReturnFromPlay(loader, 0);
    loader->set_CurrentLevelIndex(2);
    screen->Show(menu);
    EXPECT_EQ(screen->centerList->get_CenteredObject().get(), entries[2]->get_gameObject().get());
    EXPECT_EQ(Title(), "LEVEL_2");
    // Moves the centre away by hand. If the second Show centred on the played level again, entry 2
    // would be back in the middle instead of entry 0.
    screen->centerList->CenterOn(entries[0]->get_gameObject(), true, 8.0f);
    screen->Show(menu);
    EXPECT_EQ(screen->centerList->get_CenteredObject().get(), entries[0]->get_gameObject().get()) << "only the first";
}
} // namespace SelectLevelScreenTest
