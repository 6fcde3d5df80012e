// The achievement reporter on the game-service stand-in over a temporary home: a report while
// signed out asserts, returns false and sends nothing; a sent report completes in the stand-in's
// store and reloads the cache; an achievement cached as completed returns true without a request;
// the cache survives a restart because the store does; showing the screen needs a signed-in player.
#include "Game/Scripts/AchievementReporter.h"
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Bindings/GameServiceBindings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>

namespace AchievementReporterTest
{
using Game::AchievementReporter;
using TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

class AchievementReporterTest : public GameTest::GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        FindObjectsOfType(::TypeOf<::Texture2D>(), texturesBefore, false);
        CreateMainThreadCallbacks();
        setup.libraryPath = home.Path("Library");
        Restart();
    }
    void TearDown() override
    {
        ExecuteMainThreadCallbacks();
        ResetGameServiceForTests();
        // The signed-in player is a static: later suites of this process start signed out.
        if (auto user = TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform::S().s_LocalUser; !user.IsNull())
            user->SetAuthenticated(false);
        DestroyMainThreadCallbacks();
        GameKitSetUp(GameKitSetup());
        std::vector<Object*> textures;
        FindObjectsOfType(::TypeOf<::Texture2D>(), textures, false);
        for (Object* t : textures)
            if (std::find(texturesBefore.begin(), texturesBefore.end(), t) == texturesBefore.end())
                DestroySingleObject(t);
        GameFixture::TearDown();
    }
    // A process start: the stand-in, the engine side, the platform's statics and a new reporter.
    void Restart()
    {
        ExecuteMainThreadCallbacks();
        GameKitSetUp(setup);
        ResetGameServiceForTests();
        GameCenterPlatform::S().s_LocalUser = nullptr;
        GameCenterPlatform::S().s_AuthenticateCallback = nullptr;
        reporter = Add<AchievementReporter>(Make("Reporter"));
    }
    static void Frames(int n = 4)
    {
        for (int i = 0; i < n; ++i)
        {
            ExecuteMainThreadCallbacks();
            GameCenterCallbacksStep();
        }
    }
    void SignIn()
    {
        reporter->Authenticate();
        Frames();
        ASSERT_TRUE(AchievementReporter::IsAuthenticated());
    }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    TemporaryFolder home;
    GameKitSetup setup;
    std::vector<Object*> texturesBefore;
    qv::Ref<AchievementReporter> reporter;
};

TEST_F(AchievementReporterTest, AReportWhileSignedOutAssertsAndSendsNothing)
{
    GameTest::FailedAsserts asserts;
    const int before = GameKitRequestCount();
    EXPECT_FALSE(reporter->ReportAchievement(Text("first")));
    EXPECT_EQ(asserts.size(), 1u);
    Frames();
    EXPECT_EQ(GameKitRequestCount(), before);
    AchievementReporter::ShowAchievements();
    EXPECT_EQ(GameKitRequestCount(), before) << "no screen while signed out";
}

TEST_F(AchievementReporterTest, ASentReportReloadsTheCacheAndACompletedOneSendsNothing)
{
    GameTest::FailedAsserts asserts;
    SignIn();
    EXPECT_TRUE(reporter->get_Achievements().IsNull()) << "nothing reported yet";
    EXPECT_TRUE(reporter->ReportAchievement(Text("first")));
    Frames();
    ASSERT_FALSE(reporter->get_Achievements().IsNull());
    EXPECT_TRUE(reporter->IsAchievementCompleted(Text("first")));
    EXPECT_FALSE(reporter->IsAchievementCompleted(Text("second")));
    const int before = GameKitRequestCount();
    EXPECT_TRUE(reporter->ReportAchievement(Text("first")));
    Frames();
    EXPECT_EQ(GameKitRequestCount(), before);
    // A partial report is sent and not completed.
    EXPECT_TRUE(reporter->ReportAchievement(Text("second"), 50.0f));
    Frames();
    EXPECT_GT(GameKitRequestCount(), before);
    EXPECT_FALSE(reporter->IsAchievementCompleted(Text("second")));
    EXPECT_TRUE(asserts.empty());
}

TEST_F(AchievementReporterTest, TheCacheSurvivesARestart)
{
    SignIn();
    ASSERT_TRUE(reporter->ReportAchievement(Text("first")));
    Frames();
    Restart();
    EXPECT_FALSE(reporter->IsAchievementCompleted(Text("first"))) << "nothing loaded before sign-in";
    SignIn();
    EXPECT_TRUE(reporter->IsAchievementCompleted(Text("first")));
    const int before = GameKitRequestCount();
    EXPECT_TRUE(reporter->ReportAchievement(Text("first")));
    Frames();
    EXPECT_EQ(GameKitRequestCount(), before);
}

TEST_F(AchievementReporterTest, AFailedSignInAssertsAndLoadsNothing)
{
    setup.accountSignsIn = false;
    Restart();
    GameTest::FailedAsserts asserts;
    reporter->Authenticate();
    Frames();
    EXPECT_FALSE(AchievementReporter::IsAuthenticated());
    EXPECT_EQ(asserts.size(), 1u);
    EXPECT_TRUE(reporter->get_Achievements().IsNull());
}
} // namespace AchievementReporterTest
