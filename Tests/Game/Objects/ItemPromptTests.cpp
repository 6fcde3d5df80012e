// The item prompt (the minimum time, the tap that closes it once, the capture, the picture and the
// clips), the level-end panel (single-level mode, its phases and taps, the panel fade) and the
// input set-up by platform.
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/InputSetup.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Scripts/AchievementReporter.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Bindings/GameServiceBindings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/Objects/InventoryTestSupport.h"
#include "Tests/Game/ScopedPlatform.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace GameTest::ItemPromptSuite
{
using Game::ItemPrompt;
using Game::LevelEndPanel;
using TarvoEngine::Vector2;

class ItemPromptTest : public InventoryFixture
{
  protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        qv::Ref<TarvoEngine::GameObject> promptObject = Make("Prompt");
        // The object stays inactive until its children and fields are set, because Awake runs on
        // activation. Awake then hides the prompt again, and a test sees it only after Show.
        promptObject->SetActive(false);
        qv::Ref<TarvoEngine::GameObject> labelObject = Make("Prompt Name");
        labelObject->get_transform()->SetParent(promptObject->get_transform());
        qv::Ref<TarvoEngine::GameObject> pictureObject = Make("Prompt Picture");
        pictureObject->get_transform()->SetParent(promptObject->get_transform());
        qv::Ref<TarvoEngine::GameObject> tapObject = Make("Prompt Tap");
        tapObject->get_transform()->SetParent(promptObject->get_transform());
        prompt = Add<ItemPrompt>(promptObject);
        prompt->NameLabel = Add<Game::LabelWidget>(labelObject);
        prompt->PictureTarget = Add<Game::TextureWidget>(pictureObject);
        prompt->TapIndicator = Add<Game::HUDFlash>(tapObject);
        prompt->CloseSound = Clip("Close", 0.1f);
        promptObject->SetActive(true);
        red->DisplayNameKey = Text("ITEM_RED");
    }
    qv::Ref<ItemPrompt::Callback> Counting(int* count)
    {
        // The callback keeps the caller's pointer, so the counter must outlive any tap that may
        // close the prompt.
        return qv::MakeDelegateFromLambda<ItemPrompt::Callback>([count] { ++*count; });
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            prompt->Update();
    }
    qv::Ref<ItemPrompt> prompt;
};

TEST_F(ItemPromptTest, AwakeHidesThePromptAndMakesItsPicture)
{
    EXPECT_FALSE(prompt->get_gameObject()->get_activeSelf());
    qv::Ref<TarvoEngine::RenderTexture> picture = prompt->get_Picture();
    ASSERT_TRUE(qv::IsLive(picture.get()));
    EXPECT_EQ(picture->get_width(), 512);
    EXPECT_EQ(picture->get_height(), 512);
}

TEST_F(ItemPromptTest, ATapInTheFirstSecondDoesNothingAndTheNextClosesCallsBackOnceAndReleases)
{
    int closed = 0;
    // Drops whatever set-up recorded, so the list holds only what Show renders: one picture with
    // the red model alone.
    Renders().clear();
    prompt->Show(red, Counting(&closed));
    EXPECT_TRUE(prompt->get_gameObject()->get_activeSelf());
    EXPECT_EQ(prompt->NameLabel->GetText()->ToUtf8(), "ITEM_RED");
    EXPECT_EQ(Renders(), (std::vector<std::string>{"Red Model"})) << "the picture";
    EXPECT_EQ(prompt->PictureTarget->get_MainTexture().get(), prompt->get_Picture().get());
    EXPECT_TRUE(touches->get_IsInputCaptured());
    EXPECT_FALSE(prompt->TapIndicator->get_enabled());
    // At 0.1 s a frame, the checks fall at 0.5, 0.9 and 1.1 s. The tap indicator is off at 0.9 and
    // on at 1.1; what happens at exactly 1.0 is not pinned down.
    s_DeltaTime = 0.1f;
    Frames(5);
    touches->TouchBegan(0, 100, 100);
    EXPECT_EQ(closed, 0) << "0.5 s in";
    EXPECT_TRUE(touches->get_IsInputCaptured());
    Frames(4);
    EXPECT_FALSE(prompt->TapIndicator->get_enabled()) << "0.9 s in";
    Frames(2);
    EXPECT_TRUE(prompt->TapIndicator->get_enabled());
    touches->TouchBegan(0, 100, 100);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_FALSE(prompt->get_gameObject()->get_activeSelf()) << "no hide clip: at once";
    EXPECT_EQ(PooledWith(prompt->CloseSound), 1);
    // The capture has been released, so the handler is called directly to check that a prompt
    // already closed does not call back again.
    prompt->OnTap(Vector2{0, 0});
    EXPECT_EQ(closed, 1) << "once";
}

TEST_F(ItemPromptTest, TheHideClipPlaysBeforeThePromptGoesAway)
{
    qv::Ref<TarvoEngine::Animation> animation = Add<TarvoEngine::Animation>(prompt->get_gameObject());
    prompt->PanelAnimation = animation;
    ::AnimationClip* clips[] = {MakeLegacyClip("PromptShow", 0.25f), MakeLegacyClip("PromptHide", 0.25f)};
    dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
    for (::AnimationClip* c : clips)
        used.push_back(PPtr<::AnimationClip>(c));
    static_cast<::Animation*>(GetCachedNativePointer(animation.get()))->SetClips(used);
    prompt->ShowClip = Text("PromptShow");
    prompt->HideClip = Text("PromptHide");
    prompt->Show(red, nullptr);
    EXPECT_TRUE(animation->IsPlaying(Text("PromptShow")));
    // Three frames of 0.5 s make 1.5 s, past the first second in which a tap is ignored.
    s_DeltaTime = 0.5f;
    Frames(3);
    prompt->OnTap(Vector2{0, 0});
    EXPECT_TRUE(animation->IsPlaying(Text("PromptHide")));
    EXPECT_TRUE(prompt->get_gameObject()->get_activeSelf());
    // Stopping the animation has the effect of the clip running out. The prompt notices this in
    // Update, so one more frame is needed before it becomes inactive.
    animation->Stop();
    Frames(1);
    EXPECT_FALSE(prompt->get_gameObject()->get_activeSelf());
    // The Animation refers to these clips, so its object is destroyed first. The test made the
    // clips and has to destroy them itself.
    TarvoEngine::Object::DestroyImmediate(prompt->get_gameObject());
    for (::AnimationClip* c : clips)
        DestroySingleObject(c);
}

TEST_F(ItemPromptTest, AnItemWithoutARendererRaisesNullReference)
{
    // Show needs the renderer for the picture. It must fail before it captures the input, or the
    // failed call would leave the touches with a prompt that never opened.
    blue->Renderer = nullptr;
    qv::Ref<System::Exception> e = qv::Catch([&] { prompt->Show(blue, nullptr); });
    ASSERT_FALSE(e.IsNull());
    EXPECT_STREQ(e->GetClass()->name, "NullReferenceException");
    EXPECT_FALSE(touches->get_IsInputCaptured());
}

class LevelEndPanelTest : public InventoryFixture
{
  protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        loader = Add<Game::LevelLoader>(Make("Level Loader"));
        qv::Ref<TarvoEngine::GameObject> root = Make("Level End");
        // The root is inactive while the groups are built: each group is parented to it before its
        // components are added, so they wake together with the panel once the fields are set.
        root->SetActive(false);
        first = Group(root, "First");
        message = Group(root, "Message");
        last = Group(root, "Final");
        panel = Add<LevelEndPanel>(root);
        panel->FirstPanel = first;
        panel->MessagePanel = message;
        panel->FinalPanel = last;
        panel->RateButton = Make("Rate");
        panel->RateButton->get_transform()->SetParent(root->get_transform());
        panel->AchievementA = nullptr;
        panel->AchievementB = nullptr;
        root->SetActive(true);
    }
    qv::Ref<Game::PanelGroupAlpha> Group(const qv::Ref<TarvoEngine::GameObject>& root, const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(root->get_transform());
        qv::Ref<TarvoEngine::GameObject> panelObject = Make("Panel");
        panelObject->get_transform()->SetParent(go->get_transform());
        Add<Game::WidgetPanel>(panelObject);
        return Add<Game::PanelGroupAlpha>(go);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            panel->Update();
    }
    void Tap() { touches->TouchBegan(0, 100, 100); }
    qv::Ref<Game::LevelLoader> loader;
    qv::Ref<Game::PanelGroupAlpha> first, message, last;
    qv::Ref<LevelEndPanel> panel;
};

TEST_F(LevelEndPanelTest, InSingleLevelModeThePanelShowsNothingAndAdvances)
{
    loader->SetSingleLevelMode(true);
    panel->Open();
    // Phase 5 is the same end state that the walk by taps reaches, here without a fade or captured
    // input.
    EXPECT_EQ(panel->get_Phase(), 5);
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(touches->get_IsInputCaptured());
    EXPECT_TRUE(controller->get_IsAdvanceRequested());
}

TEST_F(LevelEndPanelTest, ATapDuringTheFirstFadeIsIgnoredAndTheLaterTapsWalkThePhases)
{
    Add<Game::HintManager>(Make("Hints"));
    panel->Open();
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(last->get_gameObject()->get_activeSelf());
    EXPECT_FLOAT_EQ(LevelEndPanel::PanelAlpha(first), 0.0f);
    // At 0.25 s a frame the first fade takes four frames, so a tap after two falls in the middle
    // of it. Phases 0, 2 and 3 end by themselves as frames pass, while 1 and 4 wait for a tap. The
    // advance is requested only with the tap that leads to phase 5.
    s_DeltaTime = 0.25f;
    Frames(2);
    Tap();
    EXPECT_EQ(panel->get_Phase(), 0) << "the first fade runs";
    Frames(2);
    EXPECT_EQ(panel->get_Phase(), 1);
    EXPECT_FLOAT_EQ(LevelEndPanel::PanelAlpha(first), 1.0f);
    Tap();
    EXPECT_EQ(panel->get_Phase(), 2);
    Frames(2);
    EXPECT_EQ(panel->get_Phase(), 3);
    EXPECT_TRUE(last->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(panel->RateButton->get_activeSelf()) << "not rated";
    Tap();
    EXPECT_EQ(panel->get_Phase(), 3) << "the final fade runs";
    Frames(2);
    EXPECT_EQ(panel->get_Phase(), 4);
    EXPECT_FALSE(controller->get_IsAdvanceRequested());
    Tap();
    EXPECT_EQ(panel->get_Phase(), 5);
    EXPECT_TRUE(controller->get_IsAdvanceRequested());
}

TEST_F(LevelEndPanelTest, APanelInactiveInTheSceneWakesOnOpenAndStaysShown)
{
    // Scene data holds the panel inactive, so its first wake comes from Open's activation.
    qv::Ref<TarvoEngine::GameObject> root = Make("Stored Level End");
    root->SetActive(false);
    qv::Ref<LevelEndPanel> stored = Add<LevelEndPanel>(root);
    stored->FirstPanel = Group(root, "Stored First");
    stored->MessagePanel = Group(root, "Stored Message");
    stored->FinalPanel = Group(root, "Stored Final");
    stored->RateButton = Make("Stored Rate");
    stored->AchievementA = nullptr;
    stored->AchievementB = nullptr;
    LogLines().clear();
    // The panel built in SetUp was awake before Open; here the wake happens inside the call, and
    // it must not leave the root or its first group hidden.
    stored->Open();
    EXPECT_TRUE(root->get_activeInHierarchy());
    EXPECT_TRUE(stored->FirstPanel->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(WarningLines(), std::vector<std::string>{});
}

TEST_F(LevelEndPanelTest, FadePanelClampsAndReportsDoneInTheSameCall)
{
    // The second argument of FadePanel is a step in alpha. From 0.5, a step of 0 leaves the fade
    // unfinished, 0.25 gives 0.75, 3 is cut off at 1 and -7 at 0. Reaching either limit returns
    // true at once.
    first->SetAlpha(0.5f, true);
    EXPECT_FALSE(LevelEndPanel::FadePanel(first, 0.0f));
    EXPECT_FALSE(LevelEndPanel::FadePanel(first, 0.25f));
    EXPECT_FLOAT_EQ(LevelEndPanel::PanelAlpha(first), 0.75f);
    EXPECT_TRUE(LevelEndPanel::FadePanel(first, 3.0f));
    EXPECT_FLOAT_EQ(LevelEndPanel::PanelAlpha(first), 1.0f);
    EXPECT_TRUE(LevelEndPanel::FadePanel(first, -7.0f));
    EXPECT_FLOAT_EQ(LevelEndPanel::PanelAlpha(first), 0.0f);
    // A NaN step counts as done, so a caller that waits for true is not held up for ever.
    EXPECT_TRUE(LevelEndPanel::FadePanel(first, std::nanf("")));
}

// Scene data without one of the three groups: warned once on wake naming the object, that stage's
// fade skipped, the taps still walk the phases to the advance and no frame throws.
struct MissingGroup
{
    // Used both in the expected warning and as the suffix of the test's name, so it has to match
    // the name the panel prints.
    const char* field;
    qv::Ref<Game::PanelGroupAlpha> LevelEndPanel::*group;
};

class LevelEndPanelMissingGroupTest : public LevelEndPanelTest, public ::testing::WithParamInterface<MissingGroup>
{
};

TEST_P(LevelEndPanelMissingGroupTest, IsWarnedOnceAndItsFadeSkipped)
{
    // SetUp has already woken the panel with its groups in place, so the group is cleared, the log
    // emptied and Awake called again. For FirstPanel the one warning must then read "2
    // LevelEndPanel: no FirstPanel on Level End".
    panel.get()->*GetParam().group = nullptr;
    LogLines().clear();
    panel->Awake();
    const std::vector<std::string> warned = {std::string("2 LevelEndPanel: no ") + GetParam().field + " on Level End"};
    EXPECT_EQ(WarningLines(), warned);
    panel->Open();
    s_DeltaTime = 0.25f;
    // Four frames of 0.25 s cover each stretch of the walk, whether or not a fade is skipped.
    // Spare frames do no harm, because phases 1 and 4 wait for a tap; after the first tap the same
    // four frames pass through 2 and 3 to 4.
    auto walk = [&](int phase)
    {
        qv::Ref<System::Exception> e = qv::Catch([&] { Frames(4); });
        EXPECT_TRUE(e.IsNull()) << "frames before phase " << phase;
        EXPECT_EQ(panel->get_Phase(), phase);
    };
    walk(1);
    Tap();
    walk(4);
    EXPECT_FALSE(controller->get_IsAdvanceRequested());
    Tap();
    EXPECT_EQ(panel->get_Phase(), 5);
    EXPECT_TRUE(controller->get_IsAdvanceRequested());
    EXPECT_EQ(WarningLines(), warned) << "warned on wake only";
}

INSTANTIATE_TEST_SUITE_P(Groups, LevelEndPanelMissingGroupTest,
                         ::testing::Values(MissingGroup{"FirstPanel", &LevelEndPanel::FirstPanel},
                                           MissingGroup{"MessagePanel", &LevelEndPanel::MessagePanel},
                                           MissingGroup{"FinalPanel", &LevelEndPanel::FinalPanel}),
                         [](const ::testing::TestParamInfo<MissingGroup>& info) { return info.param.field; });

// The game service's stand-in on a temporary home, its player signed in.
class LevelEndAchievementTest : public LevelEndPanelTest
{
  protected:
    void SetUp() override
    {
        LevelEndPanelTest::SetUp();
        CreateMainThreadCallbacks();
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before GameKitSetUp is given its path.
        std::ofstream(home.Path("GameService.json"))
            << R"({"achievements": [{"identifier": "level.finished", "title": "A", "points": 5},
                                    {"identifier": "level.finished.first", "title": "B", "points": 5}]})";
        setup.libraryPath = home.Path("Library");
        setup.descriptionsPath = home.Path("GameService.json");
        GameKitSetUp(setup);
        ResetGameServiceForTests();
        using TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform;
        GameCenterPlatform::S().s_LocalUser = nullptr;
        GameCenterPlatform::S().s_AuthenticateCallback = nullptr;
        bool signedIn = false;
        TarvoEngine::SocialPlatforms::Social::get_localUser()->Authenticate(
            qv::MakeDelegateFromLambda<TarvoEngine::SocialPlatforms::BoolCallback>([&](bool ok) { signedIn = ok; }));
        // The answer has to arrive during these rounds, while signedIn, captured by reference, is
        // still in scope. If it does not, the assertion ends SetUp, and GoogleTest skips the test
        // body but still runs TearDown.
        ServiceFrames(3);
        ASSERT_TRUE(signedIn);
        // The panel reports through the scene's reporter.
        Add<Game::AchievementReporter>(Make("Achievement Reporter"));
    }
    void TearDown() override
    {
        // Pending callbacks run while the scene and the service still exist, before the reset and
        // before the queue is destroyed.
        ExecuteMainThreadCallbacks();
        ResetGameServiceForTests();
        // The signed-in player is a static: later suites of this process start signed out.
        if (auto user = TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform::S().s_LocalUser; !user.IsNull())
            user->SetAuthenticated(false);
        DestroyMainThreadCallbacks();
        // Default settings replace the ones that name the temporary folder, which goes away with
        // the test object.
        GameKitSetUp(GameKitSetup());
        LevelEndPanelTest::TearDown();
    }
    // The main-thread queue runs before the service step in each round, so anything the step
    // queues waits for the next round. A request and its answer may therefore need several rounds.
    static void ServiceFrames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ExecuteMainThreadCallbacks();
            GameCenterCallbacksStep();
        }
    }
    // A store that was never written reads as an empty string, so a lost report appears as a
    // failed search in the test.
    std::string Store() const
    {
        std::ifstream in(home.Path("Library/GameService/GameService.json"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    GfxDeviceNull m_Device;
    // Members are destroyed in reverse order, so both scopes end before the device they were
    // given; keep m_Device declared first.
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    TemporaryFolder home;
    GameKitSetup setup;
};

TEST_F(LevelEndAchievementTest, BothAchievementsReachTheGameServicesStore)
{
    // Set after the panel has woken, so Open has to read these fields itself. The fixture leaves
    // them null, and the other panel tests need no game service.
    panel->AchievementA = Game::GraphRuntimeLiterals::LevelEndAchievementA();
    panel->AchievementB = Game::GraphRuntimeLiterals::LevelEndAchievementB();
    panel->Open();
    ServiceFrames(4);
    const std::string store = Store();
    // The quotes are part of the search: without the closing one, level.finished would also be
    // found inside level.finished.first, and this check could pass on the second achievement
    // alone.
    EXPECT_NE(store.find("\"level.finished\""), std::string::npos) << store;
    EXPECT_NE(store.find("\"level.finished.first\""), std::string::npos) << store;
}

class InputSetupTest : public GameFixture
{
  protected:
    // Optional, so that TearDown can end the platform override before the base fixture is taken
    // down, and not only when the members are destroyed.
    std::optional<ScopedPlatform> m_Platform;
    void TearDown() override
    {
        Game::TouchInterface::S().s_Instance = nullptr;
        m_Platform.reset();
        GameFixture::TearDown();
    }
};

TEST_F(InputSetupTest, PhonesAndTabletsGetTheTouchVariantEverythingElseTheMouse)
{
    m_Platform.emplace(8);
    const struct
    {
        int32_t platform;
        bool touch;
    } cases[] = {{8, true}, {11, true}, {7, false}, {0, false}};
    for (const auto& c : cases)
    {
        m_Platform->Set(c.platform);
        qv::Ref<Game::InputSetup> setup = Add<Game::InputSetup>(Make("Input"));
        qv::Ref<Game::TouchInterface> input = setup->get_Input();
        ASSERT_TRUE(qv::IsLive(input.get())) << c.platform;
        // The cast gives null for any other type, so each row tests both classes: {7, false} needs
        // the first cast to be null and the second to be live. An input of neither class fails.
        EXPECT_EQ(qv::IsLive(qv::As<Game::ControlManagerIOS>(input).get()), c.touch) << c.platform;
        EXPECT_EQ(qv::IsLive(qv::As<Game::ControlManagerPC>(input).get()), !c.touch) << c.platform;
        EXPECT_TRUE(input->get_enabled());
    }
}
} // namespace GameTest::ItemPromptSuite
