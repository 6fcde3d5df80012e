// The level-end screen built in code, with the platform code and the rating plugin's entry points
// standing in: without the rating offer (or on the device for a player who rated) the prompt hides
// and both buttons move down 40; a second tap on a navigation button does nothing; an empty
// achievement reports nothing; single-level mode leaves at once without showing.
#include "Game/Bindings/RatingBindings.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Game/Scripts/Screens/LevelEndScreen.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedPlatform.h"
#include "Tests/Game/Scripts/Screens/FrontEndTestSupport.h"

namespace LevelEndScreenTest
{
using Game::LevelEndScreen;

// The plugin's entry points are plain functions without captures, so their answer and call count
// live in globals, which SetUp resets for each test.
bool g_Rated = false;
int g_RateCalls = 0;
uint8_t EndScreenHasRated()
{
    return g_Rated ? 1 : 0;
}
void EndScreenRate()
{
    ++g_RateCalls;
}

// Builds the services the screen talks to (loader, controller, hints, touches, reporter, fader)
// and a screen with a prompt and two buttons, then starts it. The tests call the screen's handlers
// directly and read the effect from those services.
class LevelEndScreenTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        g_Rated = false;
        g_RateCalls = 0;
        platform.emplace(8);
        rating.emplace(&SetRatingPluginEntryPoints, RatingPluginEntryPoints{&EndScreenHasRated, &EndScreenRate},
                       GetRatingPluginEntryPoints());
        qv::Ref<TarvoEngine::GameObject> services = Make("Services");
        loader = Add<Game::LevelLoader>(services);
        // The loading screen's fade never finishes here, so a requested load stays pending and
        // get_IsLoading still answers true when a test looks.
        FrontEndTest::HoldLoads(Make("Loading Screen"));
        controller = Add<Game::GameController>(services);
        hints = Add<Game::HintManager>(services);
        touches = Add<Game::TouchInterface>(services);
        reporter = Add<Game::AchievementReporter>(services);
        fader = Add<Game::ScreenFader>(Make("Fader"));
        // Starts fully covered, so that the fade Show begins can be seen through IsFading.
        fader->SetCovered(TarvoEngine::Color{0, 0, 0, 1});
        qv::Ref<TarvoEngine::GameObject> root = Make("Level End");
        Add<Game::PanelGroupAlpha>(root);
        screen = Add<LevelEndScreen>(root);
        screen->ratingPrompt = Child(root, "Rate prompt");
        screen->firstButton = Child(root, "Next");
        screen->secondButton = Child(root, "Leave");
        // The two heights differ, and the second button also has an x of 50, so a test can tell
        // that a move changes y alone.
        screen->firstButton->get_transform()->set_localPosition(TarvoEngine::Vector3{0, 100, 0});
        screen->secondButton->get_transform()->set_localPosition(TarvoEngine::Vector3{50, 60, 0});
        nextCollider = Add<TarvoEngine::BoxCollider>(screen->firstButton);
        leaveCollider = Add<TarvoEngine::BoxCollider>(screen->secondButton);
        // Runs last, once the prompt, buttons and colliders are in place, and leaves the screen
        // hidden until Show.
        screen->Start();
    }
    void TearDown() override
    {
        // Show captures the input, but some tests never show the screen or have already released
        // it, hence the check. It has to come before the base teardown, while the touch object
        // still exists.
        if (touches->get_IsInputCaptured())
            touches->ReleaseInput();
        GameFixture::TearDown();
        rating.reset();
        platform.reset();
    }
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    }
    static float Y(const qv::Ref<TarvoEngine::GameObject>& go) { return go->get_transform()->get_localPosition().y; }

    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::HintManager> hints;
    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::AchievementReporter> reporter;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<LevelEndScreen> screen;
    qv::Ref<TarvoEngine::BoxCollider> nextCollider;
    qv::Ref<TarvoEngine::BoxCollider> leaveCollider;
    std::optional<GameTest::ScopedPlatform> platform;
    std::optional<ScopedGlobal<RatingPluginEntryPoints>> rating;
    // A signed-out report makes the local user, whose picture is a texture: it needs a device
    // whatever the tests before this one left.
    GfxDeviceNull m_Device;
    // Members are built in declaration order and destroyed in reverse, so the device exists before
    // both scopes take its address and outlives them.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
};

TEST_F(LevelEndScreenTest, StartHidesTheScreen)
{
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    // The buttons count as active even while the screen is hidden; a navigation tap is what turns
    // them off.
    EXPECT_TRUE(screen->get_ButtonsActive());
}

TEST_F(LevelEndScreenTest, TheRatingPromptShowsUnlessNotOfferedOrAlreadyRatedOnTheDevice)
{
    // An offer is needed on every platform, while a past rating hides the prompt on platform 8
    // only: the fourth row is rated on 7 and still shows it.
    struct Case
    {
        bool offer;
        int32_t platform;
        bool rated;
        bool prompt;
    } const cases[] = {{true, 8, false, true},
                       {false, 8, false, false},
                       {true, 8, true, false},
                       {true, 7, true, true},
                       {false, 1, false, false}};
    for (const Case& c : cases)
    {
        screen->offerRating = c.offer;
        platform->Set(c.platform);
        g_Rated = c.rated;
        // Each case starts from the same heights. Without the prompt 100 becomes 60 and 60 becomes
        // 20, and the second and third rows both move the buttons, so their moves must not add up.
        screen->firstButton->get_transform()->set_localPosition(TarvoEngine::Vector3{0, 100, 0});
        screen->secondButton->get_transform()->set_localPosition(TarvoEngine::Vector3{50, 60, 0});
        screen->Show();
        EXPECT_TRUE(screen->get_gameObject()->get_activeSelf());
        EXPECT_EQ(screen->ratingPrompt->get_activeSelf(), c.prompt) << c.offer << c.platform << c.rated;
        EXPECT_EQ(Y(screen->firstButton), c.prompt ? 100.0f : 60.0f);
        EXPECT_EQ(Y(screen->secondButton), c.prompt ? 60.0f : 20.0f);
        EXPECT_EQ(screen->secondButton->get_transform()->get_localPosition().x, 50.0f);
        // Gives back the input this Show captured before the next case shows the screen again.
        touches->ReleaseInput();
    }
}

TEST_F(LevelEndScreenTest, ShowingFadesInClearsTheHintsAndCapturesTheTouches)
{
    // One waiting hint, so that the count of 0 below proves a clearing and not a list that was
    // empty all along.
    hints->Available->Add(qv::New<Game::HintEntry>());
    screen->Show();
    EXPECT_TRUE(fader->IsFading());
    EXPECT_EQ(hints->Available->get_Count(), 0);
    EXPECT_TRUE(touches->get_IsInputCaptured());
}

TEST_F(LevelEndScreenTest, ASecondTapOnANavigationButtonDoesNothing)
{
    screen->Show();
    screen->OnNextLevel();
    EXPECT_TRUE(controller->get_IsAdvanceRequested());
    EXPECT_FALSE(screen->get_ButtonsActive());
    EXPECT_FALSE(nextCollider->get_enabled());
    EXPECT_FALSE(leaveCollider->get_enabled());
    // These calls bypass the disabled colliders, so it is the screen's own button state that has
    // to refuse them.
    screen->OnLeaveLevel();
    screen->OnNextLevel();
    screen->OnRate();
    EXPECT_FALSE(loader->get_IsLoading()) << "leaving was not asked";
    EXPECT_EQ(g_RateCalls, 0);
}

TEST_F(LevelEndScreenTest, LeavingGoesBackToTheMenuAndRatingOpensTheStoreOnTheDevice)
{
    screen->Show();
    screen->OnRate();
    EXPECT_EQ(g_RateCalls, 1);
    platform->Set(1);
    screen->OnRate();
    EXPECT_EQ(g_RateCalls, 1) << "nothing opens off the device";
    // Rating does not use up the buttons: after two OnRate calls, leaving still goes through.
    screen->OnLeaveLevel();
    // 2 stands for a campaign that was left, as the loader is not in single-level mode; in that
    // mode the reason is 0.
    EXPECT_EQ(loader->get_ReturnReason(), 2);
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_FALSE(controller->get_IsAdvanceRequested());
}

TEST_F(LevelEndScreenTest, OnlyANonEmptyAchievementIsReported)
{
    // Signed out, a report asserts: that assertion shows whether one was made.
    for (const char* id : {"", "level.one"})
    {
        GameTest::FailedAsserts asserts;
        // The first pass leaves the id null and the assignment further down makes it empty, so
        // both forms of no achievement are covered.
        screen->achievementId = id[0] ? Text(id) : nullptr;
        screen->Show();
        EXPECT_EQ(asserts.size(), id[0] ? 1u : 0u) << id;
        touches->ReleaseInput();
        screen->achievementId = Text("");
        screen->Show();
        // Unchanged from the check above: showing again with an empty id adds no report, even
        // after a real one.
        EXPECT_EQ(asserts.size(), id[0] ? 1u : 0u) << id;
        touches->ReleaseInput();
    }
}

TEST_F(LevelEndScreenTest, SingleLevelModeLeavesAtOnceWithoutShowing)
{
    // The mode is set before Show, which reads it and asks the loader for the menu instead of
    // fading in or capturing the input.
    loader->SetSingleLevelMode(true);
    screen->Show();
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf());
    EXPECT_EQ(loader->get_ReturnReason(), 0);
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_FALSE(fader->IsFading());
    EXPECT_FALSE(touches->get_IsInputCaptured());
}
} // namespace LevelEndScreenTest
