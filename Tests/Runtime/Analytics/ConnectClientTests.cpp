/*
 * Runs the whole connect client against a loopback server that plays both the configuration
 * service and the event service. A test makes a client, starts a session through
 * OnPlayerSessionStateChanged, pumps the main thread's work until the client is running, and then
 * compares the event types the server received. Each test has its own home, but clients made
 * within one test share it, so a later client finds the values an earlier one saved. The expected
 * lists depend on that order. Events reach the server when a block closes, so tests send the
 * client to the background or stop it before they count.
 */
#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/Analytics/ConnectClient.h"
#include "Runtime/Analytics/ConnectSettings.h"
#include "Runtime/Analytics/ConnectShell.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedCommandLine.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace TarvoEngine::Connect;
namespace fs = std::filesystem;

namespace
{
// A client given no app id works under "local." and this text, which is also the name of its
// folder on disk.
const char* const kLocalProject = "0123456789abcdef0123456789abcdef";

// Global because FakeFacts is installed as a plain function pointer and can capture nothing. SetUp
// sets it back to "1.0", since one test changes it.
std::string g_AppVersion = "1.0";

void FakeFacts(DeviceFacts& facts, bool)
{
    facts.operatingSystem = "Linux 6.1";
    facts.applicationVersion = g_AppVersion.c_str();
    facts.engineVersion = "3.4";
    facts.vendorIdentifier = "vendor-1";
}

class ConnectClientTest : public AnalyticsHomeTest
{
  protected:
    // The callback reads m_Config and m_EventStatus when a request arrives, so a test can change
    // the answers while the server is running. The configuration text is set before the session
    // that will ask for it starts.
    ConnectClientTest()
        : AnalyticsHomeTest("connect-client"), m_Server(
                                                   [this](const LoopbackRequest& request)
                                                   {
                                                       if (request.path == "/config")
                                                           return HttpResponse(200, "OK", m_Config, "ETag: \"c1\"\r\n");
                                                       return HttpResponse(m_EventStatus, "OK", "");
                                                   })
    {
    }
    void SetUp() override
    {
        // The base goes first because it makes the home that the client will write into.
        AnalyticsHomeTest::SetUp();
        CreateMainThreadCallbacks();
        ConnectShellQueries queries;
        queries.deviceFacts = &FakeFacts;
        SetConnectShellQueries(queries);
        g_AppVersion = "1.0";
    }
    void TearDown() override
    {
        // The client goes before the handler, the main thread callbacks and the shell queries that
        // it works with.
        m_Client.reset();
        // The manager's own reference keeps the handler for the process; each test has a home.
        auto& manager = TarvoEngine::CloudWebService::CloudWebServicesManager::Get();
        // The count is checked first because GetOrCreateHandler would otherwise make a handler
        // merely to release it.
        if (manager.GetHandlerCount() != 0)
            manager.GetOrCreateHandler(TarvoEngine::CloudWebService::kCloudServiceAnalytics)->Release();
        DestroyMainThreadCallbacks();
        SetConnectShellQueries(ConnectShellQueries());
        AnalyticsHomeTest::TearDown();
    }
    TarvoConnectClient& NewClient()
    {
        // The new client is built before the old one is destroyed, and references returned by
        // earlier calls end here. The tests stop the earlier session first, so that two running
        // clients do not overlap.
        m_Client = std::make_unique<TarvoConnectClient>();
        m_Client->SetElapsedTimeSource([]() -> uint64_t { return 5000; });
        // Set before Initialize, so that the client knows the loopback addresses before any
        // session can start.
        m_Client->SetUrlOverrides(core::string(m_Server.URL("/config").c_str()),
                                  core::string(m_Server.URL("/v1/events").c_str()));
        m_Client->Initialize(core::string(), core::string(kLocalProject), 0);
        return *m_Client;
    }
    // Runs the main thread's share (queued callbacks, the analytics update) until `done`.
    bool Pump(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested ahead of the deadline, so one that already holds costs no pass
        // and cannot time out.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Both calls are needed: callbacks queued for the main thread run in the first, and
            // downloads such as the configuration advance in the second.
            ExecuteMainThreadCallbacks();
            TarvoEngine::CloudWebService::CloudWebServicesManager::Get().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The event types the service received in the requests of one session, in order ("config" for
    // a configuration request); every session without one.
    std::vector<std::string> Seen(uint64_t session = 0)
    {
        std::vector<std::string> seen;
        for (const LoopbackRequest& request : m_Server.Requests())
        {
            // The comma is part of the search, so that session 77 does not also match an id such
            // as 770.
            if (session != 0 &&
                request.body.find("\"sessionid\":" + std::to_string(session) + ",") == std::string::npos)
                continue;
            if (request.path == "/config")
            {
                seen.push_back("config");
                continue;
            }
            size_t at = 0;
            while ((at = request.body.find("\"type\":\"analytics.", at)) != std::string::npos)
            {
                // The mark searched for is 18 characters long, so this steps to the start of the
                // type. From "analytics.appStart.v1" the next line takes "appStart", and the
                // search goes on from there, since one body can hold several events.
                at += 18;
                seen.push_back(request.body.substr(at, request.body.find(".v1\"", at) - at));
            }
        }
        return seen;
    }
    // Returns the whole body of the first request that holds the type, so a check on it also sees
    // the other events of that request.
    std::string BodyOf(const std::string& type)
    {
        for (const LoopbackRequest& request : m_Server.Requests())
            if (request.body.find("analytics." + type + ".v1") != std::string::npos)
                return request.body;
        return std::string();
    }
    bool Running()
    {
        return Pump([&] { return m_Client->GetState() == kStateRunning; });
    }
    // Background: the blocks of the session are closed and sent.
    bool Background(size_t expectedEvents)
    {
        // The expected count includes the "config" entry that Seen adds, so a value of 3 stands
        // for the configuration and two events. When the wait runs out, the types that did arrive
        // are reported one by one, which shows what is missing.
        const uint64_t session = m_Client->GetHeader().sessionId;
        m_Client->OnPlayerSessionStateChanged(2, session, 0);
        const bool done = Pump([&] { return Seen(session).size() >= expectedEvents; });
        if (!done)
            for (const std::string& type : Seen(session))
                ADD_FAILURE() << "seen " << type;
        return done;
    }

    // Declared before the server, as is the status below, because members are built in this order
    // and the server's callback reads both. The client comes last and so is destroyed first, while
    // the server can still answer.
    std::string m_Config = "{\"connect\":{\"enabled\":true}}";
    std::atomic<int> m_EventStatus{200};
    LoopbackServer m_Server;
    std::unique_ptr<TarvoConnectClient> m_Client;
};
} // namespace

TEST_F(ConnectClientTest, StateChangesFollowTheTable)
{
    // Without Initialize each of the requested states is refused and the client stays in
    // kStateNone.
    TarvoConnectClient fresh;
    struct Case
    {
        int32_t requested;
        bool allowed;
    } fromNone[] = {{kStateConfigPending, false},
                    {kStateRunning, false},
                    {kStatePaused, false},
                    {kStateStopped, false},
                    {kStateNone, false}};
    for (const Case& c : fromNone)
    {
        EXPECT_EQ(fresh.ChangeState(c.requested), c.allowed) << c.requested;
        EXPECT_EQ(fresh.GetState(), kStateNone);
    }
    TarvoConnectClient& client = NewClient();
    EXPECT_EQ(client.GetState(), kStateInitialized);
    // An initialised client can neither pause nor enter its own state again. Once stopped it
    // cannot go straight to running: the way back leads through kStateInitialized.
    EXPECT_FALSE(client.ChangeState(kStatePaused));
    EXPECT_FALSE(client.ChangeState(kStateInitialized));
    EXPECT_EQ(client.GetState(), kStateInitialized);
    EXPECT_EQ(Text(client.GetAppId()), std::string("local.") + kLocalProject);
    EXPECT_TRUE(client.StopService());
    EXPECT_EQ(client.GetState(), kStateStopped);
    EXPECT_FALSE(client.ChangeState(kStateRunning));
    EXPECT_TRUE(client.ChangeState(kStateInitialized));
}

TEST_F(ConnectClientTest, FirstRunThenASecondRunThenANewVersion)
{
    TarvoConnectClient& client = NewClient();
    // Sent before running: held, then handed over in order once running.
    AppRunningEvent early(1, 0, 0, 0);
    // No session exists yet, so the event waits in the client, and the count drops to zero once it
    // is running.
    client.SendEvent(early, 0);
    EXPECT_EQ(client.GetPendingEventCount(), 1u);
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    EXPECT_EQ(client.GetPendingEventCount(), 0u);
    // Six entries: the configuration, app start, install, device information, the early app
    // running event, and the one that going to the background adds.
    ASSERT_TRUE(Background(6));
    EXPECT_EQ(Seen(77),
              std::vector<std::string>({"config", "appStart", "appInstall", "deviceInfo", "appRunning", "appRunning"}));
    const std::string request = Text(core::string(m_Server.Requests()[0].body.c_str()));
    // rfind with position 0 tests whether the text starts with the given one, so the app id has to
    // open the configuration request.
    EXPECT_EQ(request.rfind(std::string("{\"common\":{\"appid\":\"local.") + kLocalProject, 0), 0u) << request;
    // These saved values are what the next run is measured against. The tag from the server
    // contains quotes itself, so it appears in the file with escaped ones.
    const std::string values =
        ReadText(m_Home / "Documents" / "Tarvo" / (std::string("local.") + kLocalProject) / "Analytics" / "values");
    EXPECT_NE(values.find("\"engine_ver\":\"3.4\""), std::string::npos) << values;
    EXPECT_NE(values.find("\"app_ver\":\"1.0\""), std::string::npos) << values;
    EXPECT_NE(values.find("\"config_etag\":\"\\\"c1\\\"\""), std::string::npos) << values;
    client.OnPlayerSessionStateChanged(0, 77, 0);

    // The next run, nothing changed: app start only.
    TarvoConnectClient& second = NewClient();
    // The home is the same and the versions match the saved ones, so neither an install nor the
    // device information is reported again.
    second.OnPlayerSessionStateChanged(1, 78, 0);
    ASSERT_TRUE(Running());
    ASSERT_TRUE(Background(3));
    EXPECT_EQ(Seen(78), std::vector<std::string>({"config", "appStart", "appRunning"}));
    second.OnPlayerSessionStateChanged(0, 78, 0);

    // A new application version: an update holding only it, then the device information.
    g_AppVersion = "2.0";
    // The version was changed before the client was made and differs from the saved "1.0", which
    // turns the install of a first run into an update.
    TarvoConnectClient& third = NewClient();
    third.OnPlayerSessionStateChanged(1, 79, 0);
    ASSERT_TRUE(Running());
    ASSERT_TRUE(Background(5));
    EXPECT_EQ(Seen(79), std::vector<std::string>({"config", "appStart", "appUpdate", "deviceInfo", "appRunning"}));
    const std::string update = BodyOf("appUpdate");
    EXPECT_NE(update.find("\"app_ver\":\"2.0\""), std::string::npos) << update;
    EXPECT_EQ(update.find("tarvo_ver"), std::string::npos) << update;
}

TEST_F(ConnectClientTest, AStopSendsTheSessionsLastBlocksOrLeavesThemArchived)
{
    // Answered: the block the device information opened goes out with app running and app stop
    // before the stop returns, and the archive is empty.
    TarvoConnectClient& client = NewClient();
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    // The configuration, app start and app install arrive on their own. The device information is
    // still in an open block, so waiting for more than three would time out.
    ASSERT_TRUE(Pump([&] { return Seen(77).size() >= 3; }));
    const fs::path archive =
        m_Home / "Documents" / "Tarvo" / (std::string("local.") + kLocalProject) / "Analytics" / "ArchivedEvents";
    client.OnPlayerSessionStateChanged(0, 77, 0);
    // No pumping comes before this check: the stop has to have delivered the rest by the time it
    // returns.
    EXPECT_EQ(Seen(77),
              std::vector<std::string>({"config", "appStart", "appInstall", "deviceInfo", "appRunning", "appStop"}));
    EXPECT_TRUE(fs::is_empty(archive));

    // Refused with 503: the stop gives up at the first failure, long before its bound, and the
    // blocks wait in the archive.
    m_EventStatus = 503;
    TarvoConnectClient& second = NewClient();
    second.OnPlayerSessionStateChanged(1, 78, 0);
    // The status applies to events alone. The configuration is still answered with 200, so the
    // client reaches the running state before its events are refused.
    ASSERT_TRUE(Running());
    const auto before = std::chrono::steady_clock::now();
    second.OnPlayerSessionStateChanged(0, 78, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
    // The refused blocks stay on disk, where the first half of the test found an empty archive.
    EXPECT_FALSE(fs::is_empty(archive));
}

TEST_F(ConnectClientTest, AStopLetsTheHandlerGoAndAStartAfterItGetsAFreshOne)
{
    auto& manager = TarvoEngine::CloudWebService::CloudWebServicesManager::Get();
    TarvoConnectClient& client = NewClient();
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    client.OnPlayerSessionStateChanged(0, 77, 0);
    // Checked straight after the stop, without an update in between.
    EXPECT_EQ(manager.GetHandlerCount(), 0u) << "no handler left behind by the stop";

    // The same client started again, under another project: its files go to that project's folder.
    const std::string project = std::string(kLocalProject) + "-next";
    // The client object is reused, so Initialize has to accept a stopped client and take on the
    // new project.
    client.Initialize(core::string(), core::string(project.c_str()), 0);
    client.OnPlayerSessionStateChanged(1, 78, 0);
    ASSERT_TRUE(Running());
    EXPECT_EQ(manager.GetHandlerCount(), 1u);
    ASSERT_TRUE(Background(3));
    // No app install is expected here, although the project's folder is new.
    EXPECT_EQ(Seen(78), std::vector<std::string>({"config", "appStart", "appRunning"}));
    EXPECT_TRUE(fs::exists(m_Home / "Documents" / "Tarvo" / ("local." + project) / "Analytics" / "values"));
}

// Stops the client when the handler's update tells it a download finished.
class StopOnDownload : public TarvoEngine::CloudWebService::ICloudServiceHandlerListener
{
  public:
    explicit StopOnDownload(TarvoConnectClient& client) : m_Client(client) {}
    void OnDownloadComplete(const core::string&, const core::string&) override
    {
        // Runs inside the handler's own update, so the client stops, and lets go of the handler,
        // while that handler is still calling its listener.
        m_Client.OnPlayerSessionStateChanged(0, 77, 0);
        // Set after the stop has returned, so a true value means that the stop went through and
        // did not merely begin.
        stopped = true;
    }
    void OnFileRead(const core::string&, const core::string&, bool) override {}
    bool stopped = false;

  private:
    TarvoConnectClient& m_Client;
};

TEST_F(ConnectClientTest, AStopFromTheHandlersOwnUpdateLetsItGoOnceTheUpdateEnds)
{
    // The manager's update holds the handler for the call: that hold is not the client's.
    auto& manager = TarvoEngine::CloudWebService::CloudWebServicesManager::Get();
    TarvoConnectClient& client = NewClient();
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    StopOnDownload listener(client);
    // Installed once the client is running, so that the probe below is the download that triggers
    // the stop.
    client.GetCloudService()->SetListener(&listener);
    ASSERT_TRUE(client.GetCloudService()->DownloadToFile(
        core::string("probe"), core::string(m_Server.URL("/config").c_str()), nullptr, core::string()));
    // Pump looks at the flag between passes, so when it returns the update that made the call has
    // ended too, and the handler's count can be checked.
    ASSERT_TRUE(Pump([&] { return listener.stopped; }));
    EXPECT_EQ(client.GetCloudService(), nullptr);
    EXPECT_EQ(manager.GetHandlerCount(), 0u) << "no handler left behind by the stop";

    // The client can be started again after such a stop, and it then asks the manager for a
    // handler anew.
    client.Initialize(core::string(), core::string(kLocalProject), 0);
    client.OnPlayerSessionStateChanged(1, 78, 0);
    ASSERT_TRUE(Running());
    EXPECT_EQ(manager.GetHandlerCount(), 1u) << "a fresh handler for the next start";
}

TEST_F(ConnectClientTest, StressStopsRightAfterManyEventsSendThemAll)
{
    // Each session queues events on the main thread while the worker adds them and the dispatcher
    // sends what closed; the stop follows at once and must still send every one of them.
    m_Config = "{\"connect\":{\"enabled\":true,\"grouping\":{\"max_num_in_queue\":7,\"max_num_in_group\":5}}}";
    // With 40 events per session against limits of 7 and 5, blocks close many times while events
    // are still being added.
    const int kSessions = 8;
    const int kEvents = 40;
    for (int session = 1; session <= kSessions; ++session)
    {
        TarvoConnectClient& client = NewClient();
        // The sessions get the ids 501 to 508, so that Seen can tell their requests apart on the
        // one server.
        client.OnPlayerSessionStateChanged(1, 500 + session, 0);
        ASSERT_TRUE(Running());
        for (int i = 0; i < kEvents; ++i)
        {
            AppRunningEvent running(static_cast<uint32_t>(i), 0, 0, 0);
            client.SendEvent(running, 0);
        }
        // Nothing is pumped between the last event and the stop, nor between the stop and the
        // count, so the stop itself has to drain the queue.
        client.OnPlayerSessionStateChanged(0, 500 + session, 0);
        const std::vector<std::string> seen = Seen(500 + session);
        // The events queued, the stop's own app running, then app stop last.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "appRunning"), kEvents + 1) << "session " << session;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), "appStop") << "session " << session;
    }
}

TEST_F(ConnectClientTest, RemoteSettingsReachTheInstalledNoticeOnTheMainThread)
{
    // Static because the hook is a plain function pointer, which a lambda with captures could not
    // become. They are reset below in case the test is repeated in one process.
    static std::atomic<int> notices{0};
    static std::atomic<bool> onMain{true};
    notices = 0;
    ScopedGlobal<void (*)()> hook(
        &SetRemoteSettingsUpdatedHook,
        []
        {
            // Once false it stays false, so a single notice from another thread is enough to fail
            // the check at the end.
            onMain = onMain && IsMainThread();
            ++notices;
        },
        nullptr);
    m_Config = "{\"connect\":{\"enabled\":true},\"prefs\":{\"level\":3}}";
    TarvoConnectClient& client = NewClient();
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    // The notice comes through the pumped main thread work and may arrive after the running state,
    // hence a wait of its own.
    ASSERT_TRUE(Pump([&] { return notices.load() == 1; }));
    EXPECT_TRUE(onMain);
    RemoteSettingValue level;
    ASSERT_TRUE(client.GetRemoteSettings().Get(core::string("level"), level));
    EXPECT_EQ(level.intValue, 3);
}

TEST_F(ConnectClientTest, BackgroundOfTheSameSessionResumesWithoutANewConfiguration)
{
    TarvoConnectClient& client = NewClient();
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    // With the session id unchanged, state 2 pauses the client and state 3 lets it run again at
    // once, without pumping.
    client.OnPlayerSessionStateChanged(2, 77, 0);
    EXPECT_EQ(client.GetState(), kStatePaused);
    client.OnPlayerSessionStateChanged(3, 77, 0);
    EXPECT_EQ(client.GetState(), kStateRunning) << "4 -> 3 at once";
    // Five entries are enough to hold the configuration and the events of a first run. The point
    // of the check below is that "config" appears among them once.
    ASSERT_TRUE(Background(5));
    std::vector<std::string> seen = Seen(77);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "config"), 1) << "no new configuration request";

    // A new session (the service's 30 minutes passed): 4 -> 2 -> 3 with a fresh app start.
    client.OnPlayerSessionStateChanged(3, 99, 0);
    EXPECT_EQ(client.GetState(), kStateConfigPending);
    ASSERT_TRUE(Running());
    ASSERT_TRUE(Background(3));
    // The values saved under session 77 still stand, so the new session repeats the app start but
    // not the install.
    EXPECT_EQ(Seen(99), std::vector<std::string>({"config", "appStart", "appRunning"}));
}

TEST_F(ConnectClientTest, ADisabledServiceDropsWhatWaitsAndPauses)
{
    m_Config = "{\"connect\":{\"enabled\":false}}";
    TarvoConnectClient& client = NewClient();
    AppRunningEvent early(1, 0, 0, 0);
    // Sent twice, so that dropping shows in the count: two events wait before the session starts,
    // and one after the pause. Had the two been kept, the count would be 3.
    client.SendEvent(early, 0);
    client.SendEvent(early, 0);
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Pump([&] { return client.GetState() == kStatePaused; }));
    EXPECT_EQ(client.GetPendingEventCount(), 1u) << "only the pause's own report waits";
    EXPECT_FALSE(client.GetConfig().enabled);
}

namespace
{
// Global so that the lambda below needs no capture and can be stored as a function pointer.
int g_AdsQueries = 0;

struct AdsListener : IAdsIdListener
{
    std::vector<std::string> heard;
    void OnAdsIdRead(const core::string& identifier, bool tracking, const core::string&) override
    {
        // Puts both arguments into one text: "AD-1" with tracking off becomes "AD-1-", and an
        // empty identifier becomes "-".
        heard.push_back(Text(identifier) + (tracking ? "+" : "-"));
    }
};
} // namespace

TEST_F(ConnectClientTest, EachAdsRequestAsksThePlatformAndTellsOnlyTheListenersWaiting)
{
    {
        // Starts from the queries SetUp installed, so the fake device facts stay in place while
        // the advertising query is added.
        ConnectShellQueries queries = GetConnectShellQueries();
        queries.advertisingInfo = [](core::string& id, bool& tracking)
        {
            // The number grows with each query, so the identifier shows which request a listener
            // was answered for: the second request must not reach the first listener again.
            id = Format("AD-%d", ++g_AdsQueries);
            tracking = false;
        };
        ScopedGlobal<ConnectShellQueries> platform(&SetConnectShellQueries, queries, GetConnectShellQueries());
        g_AdsQueries = 0;
        AdsListener first, second;
        EXPECT_TRUE(GetAdsIdHandler()->Request(&first));
        EXPECT_TRUE(GetAdsIdHandler()->Request(&second));
        EXPECT_EQ(g_AdsQueries, 2);
        // Checked without pumping, since the listener is told before Request returns.
        EXPECT_EQ(first.heard, std::vector<std::string>({"AD-1-"}));
        EXPECT_EQ(second.heard, std::vector<std::string>({"AD-2-"}));
    }

    // The client sends any identifier it is given, tracking off too; without the framework nothing.
    TarvoConnectClient& client = NewClient();
    // Tracking being off does not hold the event back. The next two calls add nothing: one has no
    // identifier, and the other comes with an error, which rules it out despite its identifier.
    client.OnAdsIdRead(core::string("AD-9"), false, core::string());
    EXPECT_EQ(client.GetPendingEventCount(), 1u);
    client.OnAdsIdRead(core::string(), false, core::string());
    client.OnAdsIdRead(core::string("AD-9"), true, core::string("denied"));
    EXPECT_EQ(client.GetPendingEventCount(), 1u);
    AdsListener absent;
    // The scope above has ended, so the queries are again those of SetUp, which have no
    // advertising query. The listener still hears an answer, an empty one.
    GetAdsIdHandler()->Request(&absent);
    EXPECT_EQ(absent.heard, std::vector<std::string>({"-"}));
    client.OnPlayerSessionStateChanged(1, 77, 0);
    ASSERT_TRUE(Running());
    // The same count as on a first run with one early event, as the identifier's event is the one
    // that waited.
    ASSERT_TRUE(Background(6));
    const std::string device = BodyOf("deviceInfo");
    EXPECT_NE(device.find("\"adsid\":\"AD-9\",\"ads_tracking\":false"), std::string::npos) << device;
}

namespace
{
// The bool exists so that its initialiser runs before the tests start; the settings class has to
// be registered before Object::Produce can make one.
const bool s_ConnectSettingsClass = AddSuiteClassList(&RegisterClass_TarvoConnectSettings);
}

TEST_F(ConnectClientTest, InitialisesOnlyFromConnectSettingsInTestModeOrANormalRun)
{
    // The last two columns are the result: the state the client reaches, and whether the server
    // got a configuration request.
    struct Case
    {
        const char* name;
        bool present;
        bool testMode;
        int32_t initMode;
        const char* argument;
        int32_t state;
        bool configRequested;
    };
    const Case cases[] = {
        {"no settings", false, false, 0, "-batchmode", kStateNone, false},
        {"automated run without test mode", true, false, 0, "-automated", kStateNone, false},
        {"test mode, mode out of range counts as 0", true, true, 7, "-automated", kStateRunning, true},
        {"test URL that is no web address", true, true, 0, "-automated", kStateNone, false},
    };
    uint64_t session = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of earlier rows, so each row needs an id of its own for
        // Seen to filter by.
        ++session;
        ScopedCommandLine commandLine({"player", c.argument});
        auto* settings = static_cast<TarvoConnectSettings*>(
            Object::Produce(TypeOf<TarvoConnectSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->testMode = c.testMode;
        settings->testInitMode = c.initMode;
        // Of the four rows just the last has test mode on and expects kStateNone, so it alone gets
        // the text that is no web address.
        settings->testConfigUrl = c.state == kStateNone && c.testMode ? core::string("ftp:/x")
                                                                      : core::string(m_Server.URL("/config").c_str());
        settings->testEventUrl = core::string(m_Server.URL("/v1/events").c_str());
        // In the first row the settings object exists but is not installed as a manager, which is
        // what the client sees as no settings.
        ScopedGlobal<Object*> manager([](Object* m) { SetManagerByIndex(kTarvoConnectSettings, m); },
                                      c.present ? settings : nullptr, nullptr);
        // Made directly and not through NewClient, which would call Initialize: here the session
        // change has to initialise the client from the settings.
        m_Client = std::make_unique<TarvoConnectClient>();
        m_Client->OnPlayerSessionStateChanged(1, session, 0);
        if (c.state == kStateRunning)
        {
            EXPECT_TRUE(Running());
        }
        // Rows that expect kStateNone are not pumped, so their state is read right after the
        // session change.
        EXPECT_EQ(m_Client->GetState(), c.state);
        EXPECT_EQ(!Seen(session).empty() && Seen(session)[0] == "config", c.configRequested);
        m_Client->OnPlayerSessionStateChanged(0, session, 0);
        // The client goes before the settings object it was initialised from.
        m_Client.reset();
        DestroySingleObject(settings);
    }
}
