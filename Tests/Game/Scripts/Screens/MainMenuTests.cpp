// The main menu built in code over fixed frames of 1/16 s (exact in binary), with the screens'
// alphas, the fader's colour and the title clips read frame by frame: the first visit of a run
// with one used slot jumps the fader to black and clears it over 2 s while the game menu waits at
// alpha 0 for the intro clip and the theme starts 0.6 s after Start; a second visit plays the title
// clip and fades in at once; the game menu fades out in 0.25 s while the title clip plays reversed;
// two used slots open the slot screen at full alpha; an empty or duplicate slot name creates
// nothing; a changed cloud copy raises the alert only on the slot's own screens; a place without its
// screen is warned about once and the menu stays where it is; the credits roll to their end (or a
// tap) and bring the game screen back.
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Screens/CreditsScreen.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/Scripts/Screens/SelectLevelScreen.h"
#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/DragAndDrop.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/AudioTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/Scripts/Screens/FrontEndTestSupport.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace MainMenuTest
{
using Game::GameProgress;
using Game::MainMenu;
using Game::SlotRecord;
namespace L = Game::GraphRuntimeLiterals;

constexpr double kFrame = 1.0 / 16.0;

class MainMenuTest : public GameTest::AudioFixture
{
  public:
    qv::Ref<TarvoEngine::GameObject> MakeObject(const char* name) { return Make(name); }

  protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        MainMenu::S().s_IntroPlayed = false;
        GameTest::UiPreferences().clear();
        queries.emplace(&SetScriptingShellQueries, GameTest::UiShellQueries(), GetScriptingShellQueries());
        cloud.emplace();
        clock.emplace();
        qv::Ref<TarvoEngine::GameObject> services = Make("Services");
        loader = Add<Game::LevelLoader>(services);
        FrontEndTest::GiveLevels(loader, 5);
        progress = Add<GameProgress>(services);
        music = Add<Game::MusicManager>(Make("Music"));
        fader = Add<Game::ScreenFader>(Make("Fader"));
        FrontEndTest::MenuBuild build = FrontEndTest::BuildMenu(*this);
        menu = build.menu;
        menuObject = build.menuObject;
        // Any behaviour: a marker, as one with wake-up logic of its own could switch itself.
        menu->inputComponent = Add<Game::DropContainer>(Make("Input"));
        qv::Ref<TarvoEngine::GameObject> title = Make("Title");
        intro = GameTest::MakeLegacyClip(L::MainMenuIntroClip()->ToUtf8().c_str(), 0.5f);
        titleClip = GameTest::MakeLegacyClip(L::MainMenuTitleClip()->ToUtf8().c_str(), 0.25f);
        qv::Ref<TarvoEngine::Animation> animation = title->AddComponent<TarvoEngine::Animation>();
        titleNative = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        used.push_back(PPtr<::AnimationClip>(intro));
        used.push_back(PPtr<::AnimationClip>(titleClip));
        titleNative->SetClips(used);
        menu->titleObject = animation;
        BuildLevelScreen();
        BuildNameScreen();
    }
    void TearDown() override
    {
        AudioFixture::TearDown();
        DestroySingleObject(intro);
        DestroySingleObject(titleClip);
        clock.reset();
        cloud.reset();
        queries.reset();
        MainMenu::S().s_IntroPlayed = false;
    }
    // Screen 4 is a level screen fading in over 0.5 s.
    void BuildLevelScreen()
    {
        qv::Ref<TarvoEngine::GameObject> go = ScreenObject(4);
        qv::Ref<Game::SelectLevelScreen> levels = Add<Game::SelectLevelScreen>(go);
        levels->centerList = Add<Game::CenterOnChild>(Child(go, "List"));
        levels->defaultEntry = Add<Game::LevelListEntry>(Child(go, "Entry"));
        levels->defaultEntry->titleKey = Text("LEVEL");
        levels->defaultEntry->descriptionKey = Text("LEVEL_TEXT");
        levels->titleLabel = Add<Game::LabelWidget>(Child(go, "Title"));
        levels->descriptionLabel = Add<Game::LabelWidget>(Child(go, "Description"));
        levels->transitionTime = 0.5f;
    }
    // Screen 1 holds the name field.
    void BuildNameScreen()
    {
        qv::Ref<TarvoEngine::GameObject> field = Child(ScreenObject(1), "Name");
        nameInput = Add<Game::TextInputWidget>(field);
        nameInput->textLabel = Add<Game::LabelWidget>(Child(field, "Text"));
        nameInput->defaultText = Text("Your name");
    }
    qv::Ref<TarvoEngine::GameObject> Child(qv::Ref<TarvoEngine::GameObject> parent, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(parent->get_transform());
        return go;
    }
    qv::Ref<TarvoEngine::GameObject> ScreenObject(int32_t i) { return menu->screens->Data()[i]->get_gameObject(); }
    float Alpha(int32_t i) { return menu->GroupOf(i)->get_Alpha(); }
    bool Shown(int32_t i) { return ScreenObject(i)->get_activeSelf(); }
    // The fader's drawn coverage.
    float FaderAlpha() { return fader->get_Progress(); }
    bool InputOn() { return menu->inputComponent->get_enabled(); }
    bool TitlePlaying(const ::AnimationClip* clip)
    {
        return menu->titleObject->get_gameObject()->GetComponent<TarvoEngine::Animation>()->IsPlaying(
            System::String::FromUtf8(clip->GetName()));
    }
    // Slot files for `used` games, read by the progress's own refresh.
    void Stage(int32_t used)
    {
        FrontEndTest::WriteSlotFiles(used);
        progress->Reinitialise(false);
        ASSERT_TRUE(progress->get_Ready());
        ASSERT_EQ(progress->UsedSlotCount(), used);
    }
    // The cloud reports slot 0's file changed, in conflict or not; the progress's frame rescans it.
    void CloudChanges(bool conflict)
    {
        const std::string path = FrontEndTest::SlotPath(0);
        if (conflict)
            cloud->cloud.conflicted.insert(path);
        else
            cloud->cloud.conflicted.erase(path);
        cloud->cloud.updated.insert(path);
        progress->Update();
        cloud->cloud.updated.clear();
    }
    void Wake()
    {
        menuObject->SetActive(true);
        menu->Start();
    }
    void Frame()
    {
        clock->Step(kFrame);
        titleNative->UpdateAnimation(GetTimeManagerPtr()->GetCurTime());
        fader->Update();
        menu->Update();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Settle()
    {
        for (int i = 0; i < 200 && menu->get_Transition() != 0; ++i)
            Frame();
        ASSERT_EQ(menu->get_Transition(), 0);
    }

    std::optional<ScopedGlobal<ScriptingShellQueries>> queries;
    std::optional<FrontEndTest::ScopedFakeCloud> cloud;
    std::optional<GameTest::FrameClock> clock;
    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<GameProgress> progress;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<MainMenu> menu;
    qv::Ref<TarvoEngine::GameObject> menuObject;
    qv::Ref<Game::TextInputWidget> nameInput;
    ::AnimationClip* intro = nullptr;
    ::AnimationClip* titleClip = nullptr;
    ::Animation* titleNative = nullptr;
};

TEST_F(MainMenuTest, StartHidesEveryScreenAtAlphaZeroWithTheInputOff)
{
    Wake();
    EXPECT_EQ(Game::ScreenFader::get_Instance().get(), fader.get()) << "the existing fader serves";
    for (int32_t i = 0; i < MainMenu::kScreenCount; ++i)
    {
        EXPECT_FALSE(Shown(i)) << i;
        EXPECT_EQ(Alpha(i), 0.0f) << i;
    }
    EXPECT_FALSE(menu->titleObject->get_gameObject()->get_activeSelf());
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kNoScreen);
    EXPECT_FALSE(InputOn());
}

TEST_F(MainMenuTest, AFirstVisitWithOneSlotWaitsForTheIntroWhileTheFaderClearsOverTwoSeconds)
{
    Stage(1);
    Wake();
    Frame();
    EXPECT_EQ(FaderAlpha(), 1.0f) << "black at once";
    EXPECT_TRUE(fader->IsFading());
    EXPECT_EQ(progress->get_CurrentIndex(), 0);
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kGameMenuScreen);
    EXPECT_TRUE(Shown(3));
    EXPECT_TRUE(menu->get_IntroWaiting());
    EXPECT_TRUE(TitlePlaying(intro));
    // The intro lasts 0.5 s: the screen stays at 0 all that time; the theme comes at 0.6 s.
    for (int f = 2; f <= 8; ++f)
    {
        Frame();
        EXPECT_EQ(Alpha(3), 0.0f) << f;
        EXPECT_NE(music->get_Mode(), Game::MusicManager::kModeTheme) << f;
    }
    Frames(2); // 0.625 s
    EXPECT_EQ(music->get_Mode(), Game::MusicManager::kModeTheme);
    EXPECT_FALSE(menu->get_IntroWaiting());
    EXPECT_GT(Alpha(3), 0.0f);
    EXPECT_TRUE(MainMenu::S().s_IntroPlayed);
    Frames(6); // 1 s after the fade began
    EXPECT_NEAR(FaderAlpha(), 0.5f, 0.04f);
    Frames(17); // 2 s: the fade began in the first frame's menu update
    EXPECT_EQ(FaderAlpha(), 0.0f);
    Frame(); // the fader ends a fade on its first update past the fade's time
    EXPECT_FALSE(fader->IsFading());
    Settle();
    EXPECT_EQ(Alpha(3), 1.0f);
    EXPECT_TRUE(InputOn());
}

TEST_F(MainMenuTest, ASecondVisitPlaysTheTitleClipAndFadesInAtOnce)
{
    MainMenu::S().s_IntroPlayed = true;
    FrontEndTest::ReturnFromPlay(loader, 2);
    Stage(1);
    progress->SetCurrentSlot(0);
    Wake();
    Frame();
    EXPECT_FALSE(menu->get_IntroWaiting());
    EXPECT_TRUE(TitlePlaying(titleClip));
    EXPECT_FALSE(TitlePlaying(intro));
    EXPECT_FLOAT_EQ(Alpha(3), float(kFrame) / menu->gameMenuFadeTime);
}

TEST_F(MainMenuTest, TheGameMenuFadesOutInAQuarterSecondWhileTheTitleClipPlaysReversed)
{
    MainMenu::S().s_IntroPlayed = true;
    FrontEndTest::ReturnFromPlay(loader, 1);
    Stage(1);
    progress->SetCurrentSlot(0);
    Wake();
    Frame();
    Settle();
    ASSERT_FALSE(TitlePlaying(titleClip));
    menu->OnOpenLevelSelection();
    EXPECT_FALSE(InputOn());
    EXPECT_TRUE(TitlePlaying(titleClip));
    EXPECT_LT(menu->titleObject->get_gameObject()
                  ->GetComponent<TarvoEngine::Animation>()
                  ->get_Item(L::MainMenuTitleClip())
                  ->get_speed(),
              0.0f);
    const float expected[] = {0.75f, 0.5f, 0.25f};
    for (float a : expected)
    {
        Frame();
        EXPECT_FLOAT_EQ(Alpha(3), a);
    }
    Frame();
    EXPECT_FALSE(Shown(3));
    EXPECT_TRUE(Shown(4));
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kLevelScreen);
    // The level screen's own time: 0.5 s.
    Frame();
    EXPECT_FLOAT_EQ(Alpha(4), 0.125f);
    EXPECT_FALSE(TitlePlaying(titleClip));
    EXPECT_FALSE(menu->titleObject->get_gameObject()->get_activeSelf()) << "off once the reversed clip ended";
    Frames(7);
    EXPECT_EQ(Alpha(4), 1.0f);
    EXPECT_TRUE(InputOn());
}

TEST_F(MainMenuTest, TwoUsedSlotsOpenTheSlotScreenAtFullAlphaAtOnce)
{
    Stage(2);
    Wake();
    Frame();
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kSlotScreen);
    EXPECT_EQ(Alpha(0), 1.0f);
    EXPECT_EQ(menu->get_Transition(), 0);
    EXPECT_TRUE(InputOn());
    EXPECT_EQ(FaderAlpha(), 1.0f);
    Frames(16);
    EXPECT_NEAR(FaderAlpha(), 0.5f, 0.04f) << "only the fader's 2 s fade is seen";
}

// The one used slot's file cannot be read: there is no game to open, so the slots show rather than
// no screen at all.
TEST_F(MainMenuTest, OneUnreadableSlotOpensTheSlotScreen)
{
    FrontEndTest::WriteSlotFiles(0);
    FrontEndTest::WriteUnreadableSlotFile(1);
    progress->Reinitialise(false);
    ASSERT_TRUE(progress->get_Ready());
    ASSERT_EQ(progress->UsedSlotCount(), 1);
    ASSERT_TRUE(progress->GetSlot(1).IsNull());
    Wake();
    Frame();
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kSlotScreen);
    EXPECT_TRUE(InputOn());
}

TEST_F(MainMenuTest, AnEmptyOrDuplicateSlotNameReturnsToTheSlotScreenCreatingNothing)
{
    FrontEndTest::ReturnFromPlay(loader, 3);
    Stage(1);
    Wake();
    Frame();
    Settle();
    struct Case
    {
        const char* typed;
        bool created;
    } const cases[] = {{nullptr, false},    {"", false},          {"   ", false},   {"Game 0", false},
                       {" Game 0 ", false}, {"Your name", false}, {"  Anna ", true}};
    for (const Case& c : cases)
    {
        menu->ShowScreen(1, false);
        nameInput->textLabel->SetText(c.typed ? Text(c.typed) : nullptr);
        const int32_t before = progress->UsedSlotCount();
        menu->OnConfirmSlotName();
        EXPECT_EQ(menu->get_NextScreen(), c.created ? MainMenu::kGameMenuScreen : MainMenu::kSlotScreen)
            << (c.typed ? c.typed : "null");
        EXPECT_EQ(progress->UsedSlotCount(), before + (c.created ? 1 : 0)) << (c.typed ? c.typed : "null");
        Settle();
    }
    EXPECT_TRUE(progress->SlotNameExists(Text("Anna")));
    EXPECT_EQ(progress->get_CurrentIndex(), 1);
}

TEST_F(MainMenuTest, ACloudChangeRaisesTheAlertOnlyOnTheSlotsOwnScreens)
{
    FrontEndTest::ReturnFromPlay(loader, 3);
    Stage(1);
    Wake();
    Frame();
    Settle();
    progress->SetCurrentSlot(0);
    CloudChanges(true);
    ASSERT_TRUE(progress->HasState(0, Game::SlotState::Ready | Game::SlotState::Conflicted));
    for (int32_t screen : {0, 5, 6, 7, 10})
    {
        menu->ShowScreen(screen, false);
        Frames(2);
        EXPECT_TRUE(cloud->cloud.alerts.empty()) << screen;
    }
    menu->ShowScreen(8, false);
    Frame();
    ASSERT_EQ(cloud->cloud.alerts.size(), 1u);
    EXPECT_EQ(cloud->cloud.alerts[0], L::SaveChangedAlertTitleKey()->ToUtf8());
    EXPECT_TRUE(menu->get_CloudAlertShown());
    Frames(3);
    EXPECT_EQ(cloud->cloud.alerts.size(), 1u);
    cloud->cloud.dismissed = true;
    Frame();
    EXPECT_FALSE(menu->get_CloudAlertShown());
    EXPECT_EQ(menu->get_NextScreen(), MainMenu::kSlotScreen);
    // A slot without a changed copy only loses its reload mark.
    Settle();
    CloudChanges(false);
    ASSERT_TRUE(progress->HasState(0, Game::SlotState::Ready | Game::SlotState::ReloadNeeded));
    ASSERT_FALSE(progress->HasState(0, Game::SlotState::Conflicted));
    menu->ShowScreen(2, false);
    Frame();
    EXPECT_FALSE(progress->HasState(0, Game::SlotState::ReloadNeeded));
    EXPECT_EQ(cloud->cloud.alerts.size(), 1u);
}

TEST_F(MainMenuTest, ContinuingAtTheLastLevelShowsItsScreenAndPlayingLeavesTheFrontEnd)
{
    FrontEndTest::ReturnFromPlay(loader, 3);
    Stage(1);
    Wake();
    Frame();
    Settle();
    progress->SetCurrentSlot(0);
    progress->get_CurrentSlot()->furthestLevel = 4;
    menu->OnContinue();
    EXPECT_EQ(menu->get_NextScreen(), MainMenu::kLastLevelScreen);
    EXPECT_FALSE(loader->get_IsLoading());
    Settle();
    // A loading screen whose fade never finishes here holds the load the loader begins.
    qv::Ref<Game::LoadingScreen> loading = Add<Game::LoadingScreen>(Make("Loading Screen"));
    if (Game::LoadingScreen::get_Instance().get() != loading.get())
        loading->Awake();
    progress->get_CurrentSlot()->furthestLevel = 2;
    progress->get_CurrentSlot()->currentLevel = 2;
    menu->OnContinue();
    EXPECT_TRUE(loader->get_IsLoading());
    EXPECT_EQ(loader->get_CurrentLevelIndex(), 2);
    EXPECT_TRUE(InputOn()) << "continue keeps the input";
    menu->OnPlay();
    EXPECT_FALSE(InputOn());
}
TEST_F(MainMenuTest, APlaceWithoutItsScreenIsWarnedOnceAndTheMenuStaysUsable)
{
    FrontEndTest::ReturnFromPlay(loader, 3);
    Stage(1);
    Wake();
    Frame();
    Settle();
    const int32_t shown = menu->get_CurrentScreen();
    menu->screens->Data()[MainMenu::kOptionsScreen] = nullptr;
    const size_t logged = GameTest::LogLines().size();
    // By its button (animated) and at once, twice.
    for (bool animated : {true, false, true})
    {
        menu->ShowScreen(MainMenu::kOptionsScreen, animated);
        Settle();
        EXPECT_EQ(menu->get_CurrentScreen(), shown) << animated;
        EXPECT_TRUE(InputOn()) << animated;
    }
    EXPECT_EQ(std::count_if(GameTest::LogLines().begin() + std::ptrdiff_t(logged), GameTest::LogLines().end(),
                            [](const std::string& l) { return l.find("the menu stays on its screen") != l.npos; }),
              1);
    menu->OnOpenCredits();
    Settle();
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kCreditsScreen);
}

// The credits screen's warnings, each naming the screen.
size_t CreditsWarnings()
{
    const std::vector<std::string> lines = GameTest::WarningLines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("CreditsScreen: Screen 6") != l.npos; }));
}

TEST_F(MainMenuTest, TheCreditsRollToTheirEndOrATapAndBringTheGameScreenBack)
{
    ::AnimationClip* roll = GameTest::MakeLegacyClip("Credits Roll", 0.5f);
    qv::Ref<TarvoEngine::GameObject> rollObject = Child(ScreenObject(MainMenu::kCreditsScreen), "Roll");
    qv::Ref<TarvoEngine::Animation> animation = rollObject->AddComponent<TarvoEngine::Animation>();
    auto* rollNative = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
    dynamic_array<PPtr<::AnimationClip>> clips(kMemAnimation);
    clips.push_back(PPtr<::AnimationClip>(roll));
    rollNative->SetClips(clips);
    rollNative->SetClip(roll);
    qv::Ref<Game::CreditsScreen> credits = Add<Game::CreditsScreen>(ScreenObject(MainMenu::kCreditsScreen));
    credits->creditsObject = rollObject;
    credits->messageTarget = menuObject;
    FrontEndTest::ReturnFromPlay(loader, Game::LevelLoader::kReturnLeftCampaign);
    Stage(1);
    Wake();
    Frame();
    Settle();
    ASSERT_EQ(menu->get_CurrentScreen(), MainMenu::kGameMenuScreen);
    // Each way out, the roll's end or a tap: the credits stay while the roll plays.
    for (bool tapped : {false, true})
    {
        SCOPED_TRACE(tapped);
        menu->OnOpenCredits();
        Settle();
        ASSERT_EQ(menu->get_CurrentScreen(), MainMenu::kCreditsScreen);
        EXPECT_TRUE(rollNative->IsPlaying()) << "shown, the roll plays from its start";
        int frames = 0;
        for (; frames < 40 && menu->get_CurrentScreen() == MainMenu::kCreditsScreen; ++frames)
        {
            if (tapped && frames == 2)
                credits->OnClick();
            rollNative->UpdateAnimation(GetTimeManagerPtr()->GetCurTime());
            if (ScreenObject(MainMenu::kCreditsScreen)->get_activeSelf())
                credits->Update();
            Frame();
        }
        EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kGameMenuScreen);
        // The roll lasts 8 frames of 1/16 s and the fade out 4: a tap ends it well before.
        if (tapped)
            EXPECT_LE(frames, 8);
        else
            EXPECT_GE(frames, 8);
    }
    EXPECT_EQ(CreditsWarnings(), 0u);
    TarvoEngine::Object::DestroyImmediate(rollObject);
    DestroySingleObject(roll);
}

TEST_F(MainMenuTest, CreditsWithoutARollOrAMenuEndAtOnceOrSendNothingWarningOnce)
{
    qv::Ref<Game::CreditsScreen> credits = Add<Game::CreditsScreen>(ScreenObject(MainMenu::kCreditsScreen));
    credits->creditsObject = Child(ScreenObject(MainMenu::kCreditsScreen), "No Roll");
    FrontEndTest::ReturnFromPlay(loader, Game::LevelLoader::kReturnLeftCampaign);
    Stage(1);
    Wake();
    Frame();
    Settle();
    menu->OnOpenCredits();
    Settle();
    for (int i = 0; i < 3; ++i)
        credits->Update();
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kCreditsScreen) << "no menu to tell";
    EXPECT_EQ(CreditsWarnings(), 2u) << "the roll and the menu, once each";
    credits->messageTarget = menuObject;
    credits->Update();
    Settle();
    EXPECT_EQ(menu->get_CurrentScreen(), MainMenu::kGameMenuScreen) << "no roll counts as ended";
    EXPECT_EQ(CreditsWarnings(), 2u);
}

} // namespace MainMenuTest
