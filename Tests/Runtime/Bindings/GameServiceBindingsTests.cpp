// The game service through its managed API and internal calls over the stand-in set up in-process
// on a temporary home: sign-in with the service absent, signed out and signed in, delivery one
// queued result a frame, achievements with their store, descriptions, friends, scores and
// leaderboards, the views' focus pair, and managed objects held across collections.
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Platform/GameKit/GameKit.h"
#include "Runtime/Bindings/GameServiceBindings.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

using namespace TarvoEngine::SocialPlatforms;
using namespace TarvoEngine::SocialPlatforms::GameCenter;

namespace GameServiceTest
{
// A leaderboard of a class of its own: the platform only loads its own Leaderboard.
class ForeignBoard final : public System::Object, public ILeaderboard
{
    QV_CLASS(ForeignBoard, System::Object)
  public:
    ForeignBoard() = default;
    qv::Ref<System::String> get_id() const override { return System::String::FromUtf8("rooms"); }
    UserScope get_userScope() const override { return UserScope::Global; }
    Range get_range() const override { return Range(1, 10); }
    TimeScope get_timeScope() const override { return TimeScope::AllTime; }
    void set_id(qv::Ref<System::String>) override {}
    void set_userScope(UserScope) override {}
    void set_range(Range) override {}
    void set_timeScope(TimeScope) override {}
    bool get_loading() const override { return false; }
    qv::Ref<Score> get_localUserScore() const override { return nullptr; }
    uint32_t get_maxRange() const override { return 0; }
    qv::Ref<qv::Array<qv::Ref<Score>>> get_scores() const override { return nullptr; }
    qv::Ref<System::String> get_title() const override { return nullptr; }
};
} // namespace GameServiceTest

QV_DEFINE_TYPE(GameServiceTest::ForeignBoard, "GameServiceTest", "ForeignBoard")
{
    t.Interface<ILeaderboard>();
}

namespace
{
const bool s_GameServiceTextureClasses = AddSuiteClassList(&RegisterTextureClasses);

std::vector<std::string> g_GameServiceFocus;

qv::Ref<System::String> ManagedText(const char* text)
{
    return System::String::FromUtf8(text);
}

// Requests go through the active platform, as scripts make them.
qv::Ref<ISocialPlatform> GameServicePlatform()
{
    return Social::get_Active();
}

std::string StringText(const qv::Ref<System::String>& s)
{
    return s == nullptr ? std::string("(null)") : std::string(ScriptingStringObjectToCoreString(s.get()).c_str());
}

class GameService : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        FindObjectsOfType(::TypeOf<::Texture2D>(), texturesBefore, false);
        CreateMainThreadCallbacks();
        g_GameServiceFocus.clear();
        SetGameServiceFocusHook([](bool f) { g_GameServiceFocus.push_back(f ? "focus true" : "focus false"); });
        std::ofstream(home.Path("GameService.json"))
            << R"({"achievements": [{"identifier": "a", "title": "A", "points": 5, "image": "photo.png"},
                                    {"identifier": "b", "title": "B", "hidden": true}],
                   "leaderboards": [{"identifier": "rooms", "title": "Rooms solved"}]})";
        WritePhoto(home.Path("photo.png"));
        setup.libraryPath = home.Path("Library");
        setup.descriptionsPath = home.Path("GameService.json");
        setup.account.photoPath = home.Path("photo.png");
        Restart(setup);
    }
    void TearDown() override
    {
        ExecuteMainThreadCallbacks();
        // The platform keeps every leaderboard companion for the process; their loaders go here.
        qv::Ref<System::Collections::Generic::List<qv::Ref<GcLeaderboard>>> boards =
            GameCenterPlatform::S().s_Leaderboards;
        for (int32_t i = 0; i < boards->Count(); ++i)
            boards->get_Item(i)->Dispose();
        boards->Clear();
        ResetGameServiceForTests();
        DestroyMainThreadCallbacks();
        GameKitSetUp(GameKitSetup());
        SetGameServiceFocusHook(nullptr);
        // The textures made here go while their device is still there.
        std::vector<Object*> textures;
        FindObjectsOfType(::TypeOf<::Texture2D>(), textures, false);
        for (Object* t : textures)
            if (std::find(texturesBefore.begin(), texturesBefore.end(), t) == texturesBefore.end())
                DestroySingleObject(t);
        QueryFixture::TearDown();
    }
    // A process start: the stand-in, the engine side and the platform class's statics anew.
    void Restart(const GameKitSetup& s)
    {
        ExecuteMainThreadCallbacks();
        GameKitSetUp(s);
        ResetGameServiceForTests();
        GameCenterPlatform::S().s_LocalUser = nullptr;
        GameCenterPlatform::S().s_AuthenticateCallback = nullptr;
    }
    static void WritePhoto(const std::string& path)
    {
        // The stand-in's built-in photo, saved as a file.
        UIImagePtr photo;
        GKPlayer(GameKitPlayerRecord{"x", "x", ""})
            .loadPhotoForSize(0, [&](UIImagePtr p, const GKError*) { photo = p; });
        ExecuteMainThreadCallbacks();
        ASSERT_NE(photo, nullptr);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(photo->png.data()), static_cast<std::streamsize>(photo->png.size()));
    }
    // One frame: the main-queue step, then the game-service step.
    static void Frame()
    {
        ExecuteMainThreadCallbacks();
        GameCenterCallbacksStep();
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void SignIn()
    {
        bool answered = false;
        GameServicePlatform()->get_localUser()->Authenticate(
            qv::MakeDelegateFromLambda<BoolCallback>([&](bool ok) { answered = ok; }));
        Frames(3);
        ASSERT_TRUE(answered);
    }
    qv::Ref<BoolCallback> Record(std::vector<std::string>& log, std::string name)
    {
        const std::string* text = &names.emplace_back(std::move(name));
        return qv::MakeDelegateFromLambda<BoolCallback>([&log, text](bool ok)
                                                        { log.push_back(*text + (ok ? " true" : " false")); });
    }
    std::deque<std::string> names;
    std::vector<Object*> texturesBefore;
    std::string ReadStore() const
    {
        std::ifstream in(home.Path("Library/GameService/GameService.json"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    GfxDeviceNull m_Device;
    ScopedGlobal<GfxDevice*> m_DeviceScope{&SetGfxDevice, &m_Device, GetGfxDevicePtr()};
    ScopedGlobal<GfxDevice*> m_RealDeviceScope{&SetRealGfxDevice, &m_Device, nullptr};
    TemporaryFolder home;
    GameKitSetup setup;
};

TEST_F(GameService, WithoutTheServiceSignInAnswersDuringTheCall)
{
    setup.present = false;
    Restart(setup);
    std::vector<std::string> log;
    GameServicePlatform()->Authenticate(GameServicePlatform()->get_localUser(),
                                        qv::MakeDelegateFromLambda<AuthenticateCallback>(
                                            [&](bool ok, qv::Ref<System::String> error)
                                            { log.push_back(std::to_string(ok) + " " + StringText(error)); }));
    EXPECT_EQ(log, std::vector<std::string>{"0 GameCenter is not supported"});
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 0u);
    qv::Ref<ILocalUser> user = GameServicePlatform()->get_localUser();
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_EQ(StringText(user->get_userName()), "") << "not null";
    EXPECT_EQ(StringText(user->get_id()), "");
    qv::Ref<TarvoEngine::Texture2D> image = user->get_image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_width(), 76);
    EXPECT_EQ(image->get_height(), 76);
    qv::Ref<qv::Array<TarvoEngine::Color>> pixels = image->GetPixels();
    ASSERT_EQ(pixels->Length(), 76 * 76);
    EXPECT_FLOAT_EQ(pixels->Data()[3 * 76 + 5].a, 0.0f) << "transparent";
    GameCenterPlatform::PopulateLocalUser();
    EXPECT_EQ(user->get_image().get(), image.get()) << "one default image";
}

TEST_F(GameService, SignInArrivesThroughTheStepAfterThePhoto)
{
    std::vector<std::string> log;
    qv::Ref<ILocalUser> user = GameServicePlatform()->get_localUser();
    user->Authenticate(Record(log, "signed in"));
    EXPECT_TRUE(log.empty()) << "nothing during the call";
    ExecuteMainThreadCallbacks(); // the sign-in handler runs, asks for the photo, the photo arrives
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
    GameCenterCallbacksStep();
    EXPECT_EQ(log, std::vector<std::string>{"signed in true"});
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(StringText(user->get_userName()), "Player");
    EXPECT_EQ(StringText(user->get_id()), "G:1000000001");
    EXPECT_EQ(user->get_image()->get_width(), 4) << "the account's photo";
    user->Authenticate(Record(log, "again"));
    EXPECT_EQ(log.back(), "again true") << "signed in already: at once";

    setup.accountSignsIn = false;
    Restart(setup);
    qv::Ref<System::String> error;
    GameServicePlatform()->Authenticate(GameServicePlatform()->get_localUser(),
                                        qv::MakeDelegateFromLambda<AuthenticateCallback>(
                                            [&](bool ok, qv::Ref<System::String> e)
                                            {
                                                EXPECT_FALSE(ok);
                                                error = e;
                                            }));
    Frame();
    EXPECT_NE(StringText(error).find("not signed in"), std::string::npos) << StringText(error);
    EXPECT_FALSE(GameServicePlatform()->get_localUser()->get_authenticated());
}

TEST_F(GameService, QueuedResultsArriveOneAFrameOldestFirstAndSurviveCollections)
{
    SignIn();
    std::vector<std::string> log;
    for (const char* id : {"first", "second", "third"})
        GameServicePlatform()->ReportProgress(ManagedText(id), 10, Record(log, id));
    ExecuteMainThreadCallbacks();
    ASSERT_EQ(GameCenterQueuedCallbackCount(), 3u);
    for (int i = 0; i < 4; ++i)
        CollectScriptingGarbage();
    GameCenterCallbacksStep();
    EXPECT_EQ(log, std::vector<std::string>{"first true"});
    GameCenterCallbacksStep();
    GameCenterCallbacksStep();
    EXPECT_EQ(log, (std::vector<std::string>{"first true", "second true", "third true"}));

    // A queued string: the sign-in failure's text.
    setup.failRequests = true;
    Restart(setup);
    qv::Ref<System::String> error;
    GameServicePlatform()->Authenticate(
        GameServicePlatform()->get_localUser(),
        qv::MakeDelegateFromLambda<AuthenticateCallback>([&](bool, qv::Ref<System::String> e) { error = e; }));
    ExecuteMainThreadCallbacks();
    for (int i = 0; i < 4; ++i)
        CollectScriptingGarbage();
    GameCenterCallbacksStep();
    EXPECT_NE(StringText(error).find("could not be completed"), std::string::npos) << StringText(error);
}

TEST_F(GameService, BeforeSignInRequestsAnswerAtOnceAndSendNothing)
{
    std::vector<std::string> log;
    ConsoleCapture console;
    GameServicePlatform()->ReportProgress(ManagedText("a"), 40, Record(log, "report"));
    EXPECT_EQ(log, std::vector<std::string>{"report false"});
    int loaded = -1;
    GameServicePlatform()->LoadAchievements(qv::MakeDelegateFromLambda<AchievementsCallback>(
        [&](qv::Ref<qv::Array<qv::Ref<Achievement>>> a) { loaded = a == nullptr ? -2 : a->Length(); }));
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(GameKitRequestCount(), 0);
    EXPECT_TRUE(console.Contains("Not authenticated"));
}

TEST_F(GameService, ProgressIsSentOnlyWhenItRisesAndARetryAfterAFailureIsSent)
{
    SignIn();
    std::vector<std::string> log;
    auto report = [&](const char* id, double percent)
    {
        GameServicePlatform()->ReportProgress(ManagedText(id), percent,
                                              Record(log, std::string(id) + " " + std::to_string(int(percent))));
        Frames(3);
        return log.back();
    };
    const int before = GameKitRequestCount();
    EXPECT_EQ(report("a", 40), "a 40 true");
    const int afterFirst = GameKitRequestCount();
    EXPECT_GE(afterFirst - before, 1);
    EXPECT_EQ(report("a", 40), "a 40 false");
    EXPECT_EQ(GameKitRequestCount(), afterFirst) << "the same value is not sent again";
    GameCenterPlatform::ShowDefaultAchievementCompletionBanner(true);
    {
        ConsoleCapture console;
        EXPECT_EQ(report("a", 100), "a 100 true");
        EXPECT_TRUE(console.Contains("banner")) << console.Text();
    }
    EXPECT_NE(ReadStore().find("100"), std::string::npos);

    Restart(setup);
    SignIn();
    qv::Ref<qv::Array<qv::Ref<Achievement>>> loaded;
    GameServicePlatform()->LoadAchievements(qv::MakeDelegateFromLambda<AchievementsCallback>(
        [&](qv::Ref<qv::Array<qv::Ref<Achievement>>> a) { loaded = a; }));
    Frames(2);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Length(), 1);
    EXPECT_EQ(StringText(loaded->Data()[0]->get_id()), "a");
    EXPECT_EQ(loaded->Data()[0]->get_percentCompleted(), 100.0);
    EXPECT_TRUE(loaded->Data()[0]->get_completed());

    GameKitSetFailing(true);
    EXPECT_EQ(report("b", 50), "b 50 false");
    GameKitSetFailing(false);
    EXPECT_EQ(report("b", 50), "b 50 true") << "the failed value was not cached";
}

TEST_F(GameService, DescriptionsFillTheCacheAndTriggerAfterTheImages)
{
    SignIn();
    int triggered = 0;
    qv::Ref<qv::Array<qv::Ref<AchievementDescription>>> got;
    auto callback = qv::MakeDelegateFromLambda<DescriptionsCallback>(
        [&](qv::Ref<qv::Array<qv::Ref<AchievementDescription>>> d)
        {
            ++triggered;
            got = d;
        });
    GameServicePlatform()->LoadAchievementDescriptions(callback);
    Frames(4);
    EXPECT_EQ(triggered, 1);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->Length(), 2);
    EXPECT_EQ(StringText(got->Data()[0]->get_title()), "A");
    EXPECT_EQ(got->Data()[0]->get_points(), 5);
    ASSERT_NE(got->Data()[0]->get_image(), nullptr);
    EXPECT_EQ(got->Data()[0]->get_image()->get_width(), 4);
    EXPECT_EQ(got->Data()[1]->get_image(), nullptr) << "no image named";
    EXPECT_TRUE(got->Data()[1]->get_hidden());

    setup.descriptionsPath.clear();
    Restart(setup);
    SignIn();
    triggered = 0;
    GameServicePlatform()->LoadAchievementDescriptions(callback);
    ExecuteMainThreadCallbacks();
    EXPECT_EQ(GameCenterPlatform::Descriptions()->Length(), 0) << "cleared at once";
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(GameCenterQueuedCallbackCount(), 1u);
    GameCenterCallbacksStep();
    EXPECT_EQ(triggered, 1);
}

TEST_F(GameService, FriendsArriveWithTheirPhotosThenOneTriggerPerLoad)
{
    setup.friends = {{"Ann", "G:2", ""}, {"Bo", "G:3", home.Path("missing.png")}, {"Cy", "G:4", ""}};
    setup.otherPlayers = {{"Dee", "G:5", ""}};
    Restart(setup);
    SignIn();
    std::vector<std::string> log;
    int imagesAtTrigger = 0;
    auto callback = qv::MakeDelegateFromLambda<BoolCallback>(
        [&](bool ok)
        {
            log.push_back(ok ? "friends true" : "friends false");
            for (int i = 0; i < 3; ++i)
                imagesAtTrigger += GameCenterPlatform::Friends()->Data()[i]->get_image()->get_width() == 4;
        });
    GameServicePlatform()->LoadFriends(GameServicePlatform()->get_localUser(), callback);
    GameServicePlatform()->LoadFriends(GameServicePlatform()->get_localUser(), callback);
    Frames(5);
    EXPECT_EQ(log, (std::vector<std::string>{"friends true", "friends true"})) << "one trigger each";
    EXPECT_EQ(imagesAtTrigger, 4) << "two photos and the default image for the missing one, each time";
    qv::Ref<qv::Array<qv::Ref<UserProfile>>> friends = GameServicePlatform()->get_localUser()->get_friends();
    ASSERT_EQ(friends->Length(), 3);
    EXPECT_EQ(StringText(friends->Data()[2]->get_userName()), "Cy");
    EXPECT_TRUE(friends->Data()[2]->get_isFriend());
    EXPECT_EQ(friends->Data()[1]->get_image()->get_width(), 76);

    qv::Ref<qv::Array<qv::Ref<UserProfile>>> users;
    auto ids = qv::Array<qv::Ref<System::String>>::New(2);
    ids->Data()[0] = ManagedText("G:5");
    ids->Data()[1] = ManagedText("G:3");
    GameServicePlatform()->LoadUsers(
        ids, qv::MakeDelegateFromLambda<UsersCallback>([&](qv::Ref<qv::Array<qv::Ref<UserProfile>>> u) { users = u; }));
    Frames(5);
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->Length(), 2);
    EXPECT_FALSE(users->Data()[0]->get_isFriend());
    EXPECT_TRUE(users->Data()[1]->get_isFriend()) << "a friend found among the local player's friends";
}

TEST_F(GameService, ScoresLoadIntoRecordsAndLeaderboards)
{
    SignIn();
    std::vector<std::string> log;
    GameServicePlatform()->ReportScore((int64_t(1) << 32) + 5, ManagedText("rooms"), Record(log, "score"));
    Frames(2);
    EXPECT_EQ(log, std::vector<std::string>{"score true"});

    qv::Ref<qv::Array<qv::Ref<Score>>> top;
    GameServicePlatform()->LoadScores(
        ManagedText("rooms"),
        qv::MakeDelegateFromLambda<ScoresCallback>([&](qv::Ref<qv::Array<qv::Ref<Score>>> s) { top = s; }));
    Frame();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->Length(), 1);
    EXPECT_EQ(top->Data()[0]->get_value(), (int64_t(1) << 32) + 5);
    EXPECT_EQ(top->Data()[0]->get_rank(), 1);

    qv::Ref<Leaderboard> board = qv::New<Leaderboard>();
    board->set_id(ManagedText("rooms"));
    EXPECT_FALSE(GameServicePlatform()->GetLoading(board)) << "never loaded";
    GameServicePlatform()->LoadScores(board, Record(log, "board"));
    EXPECT_TRUE(GameServicePlatform()->GetLoading(board));
    Frame();
    EXPECT_FALSE(GameServicePlatform()->GetLoading(board));
    ASSERT_EQ(board->get_scores()->Length(), 1);
    EXPECT_EQ(board->get_scores()->Data()[0]->get_value(), (int64_t(1) << 32) + 5);
    ASSERT_NE(board->get_localUserScore(), nullptr);
    EXPECT_EQ(StringText(board->get_localUserScore()->get_userID()), "G:1000000001");
    EXPECT_EQ(board->get_maxRange(), 1u);
    EXPECT_EQ(StringText(board->get_title()), "Rooms solved");
    EXPECT_EQ(log.back(), "board true");

    // Disposed while its load is in flight: the load lets go and calls nothing.
    qv::Ref<Leaderboard> other = qv::New<Leaderboard>();
    other->set_id(ManagedText("rooms"));
    qv::Ref<GcLeaderboard> companion = GcLeaderboard::Create(other);
    companion->Internal_LoadScores(ManagedText("rooms"), 1, 10, nullptr, 0, 2, Record(log, "disposed"));
    companion->Dispose();
    companion->Dispose();
    EXPECT_EQ(companion->GetInternalLeaderboard(), qv::IntPtr(0));
    EXPECT_FALSE(companion->Loading());
    Frames(2);
    EXPECT_EQ(log.back(), "board true");
    EXPECT_EQ(other->get_scores()->Length(), 0);

    // A second load on one companion replaces its record.
    companion->Internal_LoadScores(ManagedText("rooms"), 1, 10, nullptr, 0, 2, Record(log, "first"));
    companion->Internal_LoadScores(ManagedText("rooms"), 1, 10, nullptr, 0, 2, Record(log, "second"));
    Frames(2);
    EXPECT_EQ(log.back(), "second true");
    EXPECT_EQ(std::count(log.begin(), log.end(), "first true"), 0);
    companion->Dispose();
}

TEST_F(GameService, FlatRecordsConvertAsTheirFieldsSay)
{
    struct Case
    {
        int32_t low, high;
        int64_t value;
    } cases[] = {
        {5, 1, (int64_t(1) << 32) + 5}, {-1, 0, 4294967295}, {-1, -1, -1}, {0, int32_t(0x80000000), INT64_MIN}};
    for (const Case& c : cases)
    {
        GcScoreData d{};
        d.m_ValueLow = c.low;
        d.m_ValueHigh = c.high;
        d.m_Date = 86400;
        d.m_Rank = 3;
        qv::Ref<Score> s = d.ToScore();
        EXPECT_EQ(s->get_value(), c.value) << c.low << " " << c.high;
        EXPECT_EQ(s->get_date().get_Ticks(), System::DateTime::Create(1970, 1, 2, 0, 0, 0).get_Ticks());
        EXPECT_EQ(s->get_rank(), 3);
    }
    GcAchievementData a{};
    a.m_Identifier = ManagedText("x");
    a.m_LastReportedDate = 86400;
    a.m_Completed = 2;
    EXPECT_EQ(a.ToAchievement()->get_lastReportedDate().get_Ticks(),
              System::DateTime::Create(1970, 1, 2, 0, 0, 0).get_Ticks());
    EXPECT_TRUE(a.ToAchievement()->get_completed());
    GcUserProfileData u{};
    u.isFriend = 2;
    EXPECT_FALSE(u.ToUserProfile()->get_isFriend()) << "only 1 is a friend";
    EXPECT_EQ(u.ToUserProfile()->get_state(), UserState::Offline);
}

TEST_F(GameService, PopulatingWithoutALocalUserCreatesIt)
{
    GameCenterPlatform::S().s_LocalUser = nullptr;
    GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    ASSERT_NE(GameCenterPlatform::LocalUserOrNull(), nullptr);
    EXPECT_FALSE(GameCenterPlatform::LocalUserOrNull()->get_authenticated());
}

TEST_F(GameService, TheAchievementsViewTakesFocusAndGivesItBack)
{
    SignIn();
    GameServicePlatform()->ShowAchievementsUI();
    EXPECT_EQ(g_GameServiceFocus, std::vector<std::string>{"focus false"});
    Frame();
    EXPECT_EQ(g_GameServiceFocus, (std::vector<std::string>{"focus false", "focus true"}));
}
} // namespace

TEST_F(GameService, InterfaceMembersKeepTheirPositionsAndDispatchToTheImplementations)
{
    struct Case
    {
        const qv::TypeInfo* type;
        std::vector<std::string> first;
    } cases[] = {
        {&ISocialPlatform::s_Type,
         {"get_localUser", "ReportProgress", "LoadAchievements", "ShowAchievementsUI", "Authenticate", "Authenticate"}},
        {&ILocalUser::s_Type, {"Authenticate", "get_authenticated"}},
        {&ILeaderboard::s_Type, {"get_id", "get_userScope", "get_range", "get_timeScope"}},
        {&IAchievement::s_Type, {"get_id", "get_completed"}},
    };
    for (const Case& c : cases)
    {
        qv::EnsureDescribed(c.type);
        ASSERT_TRUE(c.type->IsInterface()) << c.type->name;
        ASSERT_GE(c.type->methods.size(), c.first.size()) << c.type->name;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(c.type->methods[i]->name, c.first[i]) << c.type->name << " slot " << i;
    }
    // The two sign-in forms: slot 4 takes callback(bool), slot 5 callback(bool, string).
    const qv::MethodInfo* oneArgument = ISocialPlatform::s_Type.methods[4];
    const qv::MethodInfo* twoArguments = ISocialPlatform::s_Type.methods[5];
    ASSERT_EQ(oneArgument->paramCount, 2u);
    ASSERT_EQ(twoArguments->paramCount, 2u);
    EXPECT_EQ(oneArgument->params[0], &ILocalUser::s_Type);
    EXPECT_EQ(oneArgument->params[1], qv::TypeOf<BoolCallback>());
    EXPECT_EQ(twoArguments->params[1], qv::TypeOf<AuthenticateCallback>());

    // Calls by position reach the platform's and the records' own members.
    qv::Ref<System::Object> platform = qv::As<System::Object>(Social::get_Active());
    System::Exception* error = nullptr;
    qv::Ref<System::Object> user = qv::Invoke(ISocialPlatform::s_Type.methods[0], platform.get(), nullptr, &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(user.get(), GameCenterPlatform::LocalUserOrNull().get());
    qv::Ref<Leaderboard> board = qv::New<Leaderboard>();
    board->set_userScope(UserScope::FriendsOnly);
    qv::Ref<System::Object> scope = qv::Invoke(ILeaderboard::s_Type.methods[1], board.get(), nullptr, &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(qv::Unbox<UserScope>(scope), UserScope::FriendsOnly);
    qv::Ref<System::Object> authenticated = qv::Invoke(ILocalUser::s_Type.methods[1], user.get(), nullptr, &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_FALSE(qv::Unbox<bool>(authenticated));
}

TEST_F(GameService, RecordsImplementTheirInterfacesWithTheirLayoutsWhole)
{
    qv::Ref<LocalUser> user = qv::New<LocalUser>();
    qv::Ref<ILocalUser> asLocal = user;
    qv::Ref<IUserProfile> asProfile = user;
    EXPECT_EQ(StringText(asProfile->get_id()), StringText(asLocal->get_id())) << "one profile, both ways";
    EXPECT_EQ(qv::As<IUserProfile>(qv::Ref<System::Object>(user)).get(), asProfile.get());
    EXPECT_EQ(qv::As<LocalUser>(asProfile).get(), user.get());
    struct Case
    {
        qv::Ref<System::Object> record;
        const qv::TypeInfo* interface;
    } cases[] = {
        {user, &IUserProfile::s_Type},
        {user, &ILocalUser::s_Type},
        {qv::New<UserProfile>(), &IUserProfile::s_Type},
        {qv::New<Achievement>(), &IAchievement::s_Type},
        {qv::New<AchievementDescription>(), &IAchievementDescription::s_Type},
        {qv::New<Score>(), &IScore::s_Type},
        {qv::New<Leaderboard>(), &ILeaderboard::s_Type},
        {qv::As<System::Object>(Social::get_Active()), &ISocialPlatform::s_Type},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(qv::IsInstanceOf(c.record.get(), c.interface))
            << c.record->GetClass()->name << " as " << c.interface->name;
        std::string problems;
        EXPECT_TRUE(qv::ValidateFields(c.record->GetClass(), &problems)) << problems;
    }
}

TEST_F(GameService, TheActivePlatformIsOneGameServicePlatformWhoseFactoriesGiveDefaults)
{
    qv::Ref<ISocialPlatform> active = Social::get_Active();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(Social::get_Active().get(), active.get());
    EXPECT_EQ(ActivePlatform::get_Instance().get(), active.get());
    EXPECT_TRUE(qv::Is<GameCenterPlatform>(active));
    EXPECT_EQ(Social::get_localUser().get(), active->get_localUser().get());

    qv::Ref<ILeaderboard> board = active->CreateLeaderboard();
    ASSERT_TRUE(qv::Is<Leaderboard>(board));
    EXPECT_NE(active->CreateLeaderboard().get(), board.get()) << "a new one each call";
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_userScope(), UserScope::Global);
    EXPECT_EQ(board->get_timeScope(), TimeScope::AllTime);
    ASSERT_NE(board->get_localUserScore(), nullptr);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 0);
    ASSERT_NE(qv::Cast<Leaderboard>(board)->GetUserFilter(), nullptr);
    EXPECT_EQ(qv::Cast<Leaderboard>(board)->GetUserFilter()->Length(), 0);

    qv::Ref<IAchievement> achievement = active->CreateAchievement();
    ASSERT_TRUE(qv::Is<Achievement>(achievement));
    EXPECT_NE(StringText(achievement->get_id()), "(null)");
    EXPECT_EQ(achievement->get_percentCompleted(), 0.0);
    EXPECT_FALSE(achievement->get_completed());
    EXPECT_EQ(achievement->get_lastReportedDate().get_Ticks(), 0);
}

TEST_F(GameService, ABoardOfAnotherClassRaisesTheInvalidCast)
{
    SignIn();
    qv::Ref<ILeaderboard> foreign = qv::New<GameServiceTest::ForeignBoard>();
    std::vector<std::string> log;
    qv::Ref<System::Exception> raised =
        qv::Catch([&] { GameServicePlatform()->LoadScores(foreign, Record(log, "foreign")); });
    EXPECT_TRUE(qv::Is<System::InvalidCastException>(raised));
    raised = qv::Catch([&] { GameServicePlatform()->GetLoading(foreign); });
    EXPECT_TRUE(qv::Is<System::InvalidCastException>(raised));
    Frames(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(GameCenterPlatform::S().s_Leaderboards->Count(), 0) << "no companion for it";
}

TEST_F(GameService, TheLocalUserIsFilledWhenReadAfterASignInItMissed)
{
    SignIn();
    GameCenterPlatform::S().s_LocalUser = nullptr; // made after the service signed in
    qv::Ref<ILocalUser> user = Social::get_localUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(StringText(user->get_id()), "G:1000000001");
    EXPECT_EQ(StringText(user->get_userName()), "Player");
}

TEST_F(GameService, TheStaticMembersAskTheServiceWithoutASignInTest)
{
    std::vector<std::string> log;
    const int before = GameKitRequestCount();
    GameCenterPlatform::ResetAllAchievements(Record(log, "reset"));
    EXPECT_GT(GameKitRequestCount(), before) << "asked before any sign-in";
    Frames(3);
    ASSERT_EQ(log.size(), 1u);
    GameCenterPlatform::ShowLeaderboardUI(ManagedText("rooms"), TimeScope::Week);
    EXPECT_EQ(g_GameServiceFocus.front(), "focus false");
}

TEST_F(GameService, RecordTextsListTheirPartsInOrder)
{
    GcScoreData d{};
    d.m_Category = ManagedText("rooms");
    d.m_PlayerID = ManagedText("G:7");
    d.m_ValueLow = 42;
    d.m_Rank = 3;
    qv::Ref<Leaderboard> board = qv::New<Leaderboard>();
    board->set_id(ManagedText("rooms"));
    board->SetTitle(ManagedText("Rooms solved"));
    board->set_range(Range(11, 5));
    board->SetMaxRange(99);
    board->SetUserFilter(qv::Array<qv::Ref<System::String>>::New(2));
    struct Case
    {
        qv::Ref<System::Object> record;
        std::vector<std::string> parts;
    } cases[] = {
        {AchievementDescription::Create(ManagedText("a"), ManagedText("A"), nullptr, ManagedText("done"),
                                        ManagedText("todo"), true, 5),
         {"a", "A", "done", "todo", "5", "True"}},
        {d.ToScore(), {"3", "42", "rooms", "G:7", "DateTime"}},
        {board, {"rooms", "Rooms solved", "False", "11", "5", "99", "0", "Global", "AllTime", "2"}},
        {Achievement::Create(ManagedText("b"), 40.0), {"b", "40", "False", "False"}},
    };
    for (const Case& c : cases)
    {
        const std::string text = StringText(c.record->ToString());
        size_t at = 0;
        for (const std::string& part : c.parts)
        {
            const size_t found = text.find(part, at);
            ASSERT_NE(found, std::string::npos) << part << " after " << at << " in " << text;
            at = found + part.size();
        }
    }
}

TEST_F(GameService, EmptyResultsAreLoggedAndStillDelivered)
{
    std::vector<std::string> log;
    ConsoleCapture console;
    qv::Ref<qv::Array<qv::Ref<Achievement>>> achievements;
    GameCenterPlatform::AchievementCallbackWrapper(
        qv::MakeDelegateFromLambda<AchievementsCallback>([&](qv::Ref<qv::Array<qv::Ref<Achievement>>> a)
                                                         { achievements = a; }),
        qv::Array<GcAchievementData>::New(0));
    ASSERT_NE(achievements, nullptr);
    EXPECT_EQ(achievements->Length(), 0);
    EXPECT_TRUE(console.Contains("No achievements")) << console.Text();
    GameCenterPlatform::ClearAchievementDescriptions(0);
    int delivered = 0;
    GameCenterPlatform::TriggerAchievementDescriptionCallback(qv::MakeDelegateFromLambda<DescriptionsCallback>(
        [&](qv::Ref<qv::Array<qv::Ref<AchievementDescription>>>) { ++delivered; }));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(console.Contains("No achievement descriptions")) << console.Text();
    // A null callback is told nothing and does not look at the records.
    GameCenterPlatform::AchievementCallbackWrapper(nullptr, nullptr);
    GameCenterPlatform::ScoreLoaderCallbackWrapper(nullptr, nullptr);
}
