// The pause menu built in code: six panels with their group alphas, an event camera below the menu
// and real time from a stand-in while game time is frozen. Opening fades the backdrop in over the
// main panel and pauses; navigation cross-fades in 0.25 s of real time; opening under a loading
// screen or a screen fade is refused; five hidden taps open the skip panel only before the last
// level, and a panel change in between restarts the count; the confirmations reach the loader.
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/Scene/PauseManager.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/PauseMenu.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/Scripts/Screens/FrontEndTestSupport.h"

namespace PauseMenuTest
{
using Game::PauseMenu;

// The clock and the time scale are globals because the engine calls are replaced by plain
// functions, which cannot carry a fixture's state. SetUp resets both for each test.
float g_RealTime = 0.0f;
float g_MenuTimeScale = 1.0f;
float MenuRealTime()
{
    return g_RealTime;
}
float MenuTimeScale()
{
    return g_MenuTimeScale;
}
// Pausing ends up here, so a test can read from g_MenuTimeScale whether the game is frozen.
void SetMenuTimeScale(float v)
{
    g_MenuTimeScale = v;
}

// Builds the menu by hand and moves it only through Frame, which advances real time and calls
// Update once. Pausing, loading and the HUD come from components on a services object, so the
// tests can check what the menu's buttons cause there as well as the panels themselves.
class PauseMenuTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        g_RealTime = 10.0f;
        g_MenuTimeScale = 1.0f;
        // The three calls are replaced before any component is made, so none of them starts out on
        // the engine's own clock or scale.
        real.emplace(TarvoEngine::icall::Time_get_realtimeSinceStartup, &MenuRealTime);
        getScale.emplace(TarvoEngine::icall::Time_get_timeScale, &MenuTimeScale);
        setScale.emplace(TarvoEngine::icall::Time_set_timeScale, &SetMenuTimeScale);
        qv::Ref<TarvoEngine::GameObject> services = Make("Services");
        pause = Add<Game::PauseManager>(services);
        loader = Add<Game::LevelLoader>(services);
        FrontEndTest::GiveLevels(loader, 4);
        // Index 1 of 4 levels is not the last one, so the hidden taps can open the skip panel
        // unless a test picks another level.
        loader->set_CurrentLevelIndex(1);
        controller = Add<Game::GameController>(services);
        hud = Add<Game::HUD>(services);
        // The HUD's touches come through the event camera on its input host; off, so it never wakes.
        qv::Ref<TarvoEngine::GameObject> hudInput = Make("HUD Input");
        hudInput->SetActive(false);
        hud->InputHost = Add<TarvoEngine::Camera>(hudInput);
        hudEventCamera = Add<Game::WidgetEventCamera>(hudInput);
        qv::Ref<TarvoEngine::GameObject> root = Make("Pause Menu");
        // The root stays off while the menu is filled. It wakes at SetActive(true) at the end,
        // when the panels, the title and the input child it works on are in place.
        root->SetActive(false);
        menu = Add<PauseMenu>(root);
        qv::Ref<TarvoEngine::GameObject> input = Make("Input");
        input->get_transform()->SetParent(root->get_transform());
        // Off, so the event camera never wakes and reads the pointer devices here.
        input->SetActive(false);
        eventCamera = Add<Game::WidgetEventCamera>(input);
        // The array holds plain components, which is why Group casts them back. A panel's index
        // here is the number that the tests compare with the current and next panel.
        menu->Panels = qv::Array<qv::Ref<TarvoEngine::Component>>::New(PauseMenu::kPanelCount);
        for (int32_t i = 0; i < PauseMenu::kPanelCount; ++i)
        {
            qv::Ref<TarvoEngine::GameObject> panel = Make(("Panel " + std::to_string(i)).c_str());
            menu->Panels->Data()[i] = Add<Game::PanelGroupAlpha>(panel);
        }
        menu->TitleLabel = Make("Title");
        Add<Game::LabelWidget>(menu->TitleLabel);
        title = Add<Game::LocalizeComponent>(menu->TitleLabel);
        menu->TitleKeyA = Text("PAUSE_TITLE");
        menu->TitleKeyB = Text("PAUSE_TITLE_SINGLE");
        menu->ExtraObject = Make("Extra");
        // Off beforehand, so finding it active later shows that opening the menu switched it on.
        menu->ExtraObject->SetActive(false);
        root->SetActive(true);
    }
    // The objects go first and the replaced calls are given back afterwards, in reverse order, so
    // code that runs while the objects are torn down still gets the test's clock.
    void TearDown() override
    {
        GameFixture::TearDown();
        setScale.reset();
        getScale.reset();
        real.reset();
    }
    qv::Ref<Game::PanelGroupAlpha> Group(int32_t i) { return qv::Cast<Game::PanelGroupAlpha>(menu->Panels->Data()[i]); }
    bool Shown(int32_t i) { return Group(i)->get_gameObject()->get_activeSelf(); }
    float Alpha(int32_t i) { return Group(i)->get_Alpha(); }
    bool InputOn() { return menu->get_InputComponent()->get_enabled(); }
    // One frame of real time; the game clock stays frozen.
    void Frame(float seconds = 0.05f)
    {
        g_RealTime += seconds;
        menu->Update();
    }
    // Runs frames until no fade is left. A cross-fade of 0.5 s takes about ten frames; the limit
    // of 40 turns a fade that never ends into a failed check instead of a hang.
    void Settle()
    {
        for (int i = 0; i < 40 && menu->get_FadeState() != PauseMenu::kIdle; ++i)
            Frame();
    }
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    void OpenAndSettle()
    {
        menu->Open();
        Settle();
        ASSERT_EQ(menu->get_CurrentPanel(), 1);
    }

    qv::Ref<Game::PauseManager> pause;
    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::HUD> hud;
    qv::Ref<PauseMenu> menu;
    qv::Ref<Game::WidgetEventCamera> eventCamera;
    qv::Ref<Game::WidgetEventCamera> hudEventCamera;
    qv::Ref<Game::LocalizeComponent> title;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_realtimeSinceStartup)>> real;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeScale)>> getScale;
    std::optional<GameTest::ScopedInternalCall<decltype(TarvoEngine::icall::Time_set_timeScale)>> setScale;
};

TEST_F(PauseMenuTest, WakingHidesThePanelsAndSwitchesTheInputOffWithItsCamera)
{
    for (int32_t i = 0; i < PauseMenu::kPanelCount; ++i)
    {
        EXPECT_FALSE(Shown(i)) << i;
        // The panels are hidden by switching their objects off, not by their alpha, which stays at
        // 1.
        EXPECT_EQ(Alpha(i), 1.0f) << i;
    }
    EXPECT_EQ(menu->get_CurrentPanel(), PauseMenu::kNoPanel);
    ASSERT_EQ(menu->get_InputComponent().get(), eventCamera.get());
    EXPECT_FALSE(InputOn());
    // SetUp puts just the event camera on this object, so the test itself added no camera there.
    EXPECT_FALSE(eventCamera->get_gameObject()->GetComponent<TarvoEngine::Camera>().IsNull());
}

TEST_F(PauseMenuTest, OpeningFadesTheBackdropInOnRealTimeWhileTheGameIsFrozen)
{
    menu->Open();
    EXPECT_TRUE(pause->get_IsPaused());
    // With a scale of 0, a fade measured in game time would never move, so the progress checked
    // below has to come from real time.
    EXPECT_EQ(g_MenuTimeScale, 0.0f);
    EXPECT_TRUE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_TRUE(menu->ExtraObject->get_activeSelf());
    // While the backdrop fades in it counts as the current panel, although the main panel is
    // already shown; the main panel takes over when the fade ends.
    EXPECT_EQ(menu->get_CurrentPanel(), 0);
    EXPECT_EQ(Alpha(0), 0.0f);
    EXPECT_EQ(title->key->ToUtf8(), "PAUSE_TITLE");
    // Half of the 0.25 s fade gives an alpha of 0.5. Steps of 0.125 s are exact in binary, so the
    // second one ends the fade precisely.
    Frame(0.125f);
    EXPECT_FLOAT_EQ(Alpha(0), 0.5f);
    EXPECT_EQ(menu->get_FadeState(), PauseMenu::kFadingIn);
    Frame(0.125f);
    EXPECT_EQ(Alpha(0), 1.0f);
    EXPECT_EQ(menu->get_FadeState(), PauseMenu::kIdle);
    EXPECT_EQ(menu->get_CurrentPanel(), 1) << "the main panel counts as current";
    EXPECT_TRUE(InputOn());
    EXPECT_TRUE(Shown(0)) << "the backdrop stays";
}

TEST_F(PauseMenuTest, NavigationCrossFadesAndInputReturnsOnlyAfterTheFadeIn)
{
    OpenAndSettle();
    // Leads to panel 4. The input goes off at once, so no further tap can arrive during the fade.
    menu->OnQuit();
    EXPECT_FALSE(InputOn());
    EXPECT_EQ(menu->get_NextPanel(), 4);
    EXPECT_EQ(Alpha(4), 0.0f);
    Frame(0.125f);
    EXPECT_FLOAT_EQ(Alpha(1), 0.5f);
    // The fade-out of panel 1 ends at 0.25 s and the fade-in of panel 4 only starts then, so the
    // whole change takes 0.5 s.
    Frame(0.125f);
    EXPECT_FALSE(Shown(1));
    EXPECT_TRUE(Shown(4));
    EXPECT_EQ(menu->get_CurrentPanel(), 4);
    EXPECT_FALSE(InputOn());
    Frame(0.25f);
    EXPECT_EQ(Alpha(4), 1.0f);
    EXPECT_TRUE(InputOn());
    menu->OnQuitCancel();
    Settle();
    EXPECT_EQ(menu->get_CurrentPanel(), 1);
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(4));
}

TEST_F(PauseMenuTest, ClosingFadesOutAndResumes)
{
    OpenAndSettle();
    menu->Close();
    // The game resumes as soon as Close is called, not when the fade-out has ended; only the
    // panels need the frames that follow.
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_EQ(g_MenuTimeScale, 1.0f);
    EXPECT_FALSE(InputOn());
    Settle();
    EXPECT_FALSE(Shown(0));
    EXPECT_EQ(menu->get_CurrentPanel(), PauseMenu::kNoPanel);
}

TEST_F(PauseMenuTest, OpeningUnderALoadingScreenOrAScreenFadeIsRefused)
{
    GameTest::FailedAsserts asserts; // the loading screen has no backdrop here
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Loading");
        Add<Game::LoadingScreen>(go);
        go->SetActive(true);
        menu->Open();
        EXPECT_FALSE(pause->get_IsPaused());
        EXPECT_EQ(menu->get_CurrentPanel(), PauseMenu::kNoPanel);
        // Destroyed at once, so the loading screen cannot be what refuses the opening in the next
        // block.
        TarvoEngine::Object::DestroyImmediate(go);
    }
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Fader");
        qv::Ref<Game::ScreenFader> fader = Add<Game::ScreenFader>(go);
        // Starts a fade of one second that nothing updates, so it is still running when the menu
        // tries to open.
        fader->FadeTo(nullptr, false, TarvoEngine::Color{0, 0, 0, 1}, 1.0f);
        menu->Open();
        EXPECT_FALSE(pause->get_IsPaused());
        fader->FadeClear(nullptr, false, 0.0f);
        fader->Update(); // a fade of no time ends in the fader's next update
        ASSERT_FALSE(go->get_activeSelf());
        menu->Open();
        EXPECT_TRUE(pause->get_IsPaused()) << "an idle fader's object is inactive";
    }
}

TEST_F(PauseMenuTest, FiveHiddenTapsOpenTheSkipPanelOnlyBeforeTheLastLevel)
{
    // Of four levels, index 3 is the last, so five taps do nothing there, while levels 1 and 2
    // offer the skip. Four taps are one too few.
    struct Case
    {
        int32_t level;
        int32_t taps;
        bool panelBetween;
        bool skipShown;
    } const cases[] = {
        {1, 5, false, true}, {3, 5, false, false}, {1, 4, false, false}, {1, 5, true, false}, {2, 5, false, true}};
    for (const Case& c : cases)
    {
        loader->set_CurrentLevelIndex(c.level);
        OpenAndSettle();
        for (int32_t t = 0; t < c.taps; ++t)
        {
            // Visits the options after two taps. The three taps that follow make five in all, but
            // the restarted count only reaches 3, so the skip panel stays shut.
            if (c.panelBetween && t == 2)
            {
                menu->OnOptions();
                Settle();
                menu->OnOptionsBack();
                Settle();
            }
            menu->OnHiddenTap();
        }
        // Right after the fifth tap the skip panel is only the next panel, as the fade towards it
        // has just begun, so both values are looked at.
        EXPECT_EQ(menu->get_NextPanel() == 5 || menu->get_CurrentPanel() == 5, c.skipShown) << c.level << " " << c.taps;
        // Where the skip panel was opened, this closes the menu in the middle of its cross-fade,
        // and the next row must still be able to open it.
        menu->Close();
        Settle();
    }
}

TEST_F(PauseMenuTest, ConfirmationsResumeAndHandTheLevelToTheLoader)
{
    OpenAndSettle();
    menu->OnRestart();
    Settle();
    // The check after the confirmation means something only if the HUD's event camera was on
    // before it.
    ASSERT_TRUE(hudEventCamera->get_enabled());
    // Keeps the load from finishing, so that the loader can still be seen loading, and with which
    // kind, after the confirmation.
    qv::Ref<Game::LoadingScreen> loading = FrontEndTest::HoldLoads(Make("Loading"));
    menu->OnRestartConfirm();
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_EQ(loader->get_LoadKind(), Game::LevelLoader::kLoadLevelAfresh);
    EXPECT_FALSE(InputOn());
    EXPECT_FALSE(hudEventCamera->get_enabled()) << "the HUD's touches are off";
    // The menu opens again once the loading screen is gone; the next loads stop at once here.
    TarvoEngine::Object::DestroyImmediate(loading->get_gameObject());

    // This opening would be refused if the loading screen still existed.
    OpenAndSettle();
    menu->OnQuit();
    Settle();
    menu->OnQuitConfirm();
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_EQ(loader->get_ReturnReason(), 2);

    OpenAndSettle();
    // The skip panel opens only if the level is still one before the last, so the restart and the
    // quit above must not have moved it to the end.
    for (int i = 0; i < PauseMenu::kHiddenTaps; ++i)
        menu->OnHiddenTap();
    Settle();
    ASSERT_EQ(menu->get_CurrentPanel(), 5);
    menu->OnSkipConfirm();
    EXPECT_FALSE(pause->get_IsPaused());
    EXPECT_EQ(controller->get_LevelEndedCount(), 1);
}

TEST_F(PauseMenuTest, TheTitleFollowsTheLevelMode)
{
    // The mode is set before the menu opens, since Open is where the title key is chosen.
    loader->SetSingleLevelMode(true);
    menu->Open();
    EXPECT_EQ(title->key->ToUtf8(), "PAUSE_TITLE_SINGLE");
}
} // namespace PauseMenuTest
