#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PreferenceCallbacks.h"
#include "Runtime/Web/PlayerSessionService.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
std::map<std::string, std::string> g_Prefs;
uint64_t g_Wall = 0;
uint64_t g_MonotonicNs = 0;

struct Event
{
    int32_t state;
    uint64_t id, elapsed;
};
std::vector<Event> g_Events;

core::string GetPref(const char* key, const char* defaultValue)
{
    auto found = g_Prefs.find(key);
    return found != g_Prefs.end() ? core::string(found->second.c_str()) : core::string(defaultValue);
}

bool SetPref(const char* key, const char* value)
{
    g_Prefs[key] = value;
    return true;
}

void RecordEvent(int32_t state, uint64_t id, uint64_t elapsed)
{
    g_Events.push_back({state, id, elapsed});
}

constexpr uint64_t kMinute = 60000;

class PlayerSessionServiceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_Prefs.clear();
        g_Events.clear();
        g_Wall = 1700000000000ull;
        g_MonotonicNs = 5000000000ull;
        SetSessionPreferenceStore({&GetPref, &SetPref});
        SetSessionClocks({[] { return g_Wall; }, [] { return g_MonotonicNs; }});
        GetTarvoConnectService().Reset();
        GetGlobalCallbacks().analyticsSessionChanged.Register(&RecordEvent);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().analyticsSessionChanged.Unregister(&RecordEvent);
        GetTarvoConnectService().Reset();
        SetSessionPreferenceStore({nullptr, nullptr});
        SetSessionClocks({nullptr, nullptr});
    }
    static void Advance(uint64_t milliseconds, bool wallToo = true)
    {
        g_MonotonicNs += milliseconds * 1000000ull;
        if (wallToo)
            g_Wall += milliseconds;
    }
    static void SceneLoaded(int mode) { GetGlobalCallbacks().sceneLoaded.Invoke(1, nullptr, mode); }
    static void Quit() { GetGlobalCallbacks().playerQuit.Invoke(); }
    static void Pause(bool paused) { GetGlobalCallbacks().applicationPause.Invoke(paused); }
    static uint64_t Pref(const char* key) { return std::stoull(g_Prefs.count(key) ? g_Prefs[key] : "0"); }
};

TEST_F(PlayerSessionServiceTest, AFirstRunStartsASessionThatSurvivesAShortRestartButNotALongOne)
{
    EXPECT_TRUE(GetTarvoConnectService().IsRegistered());
    SceneLoaded(0);
    EXPECT_EQ(GetTarvoConnectService().GetState(), kSessionStopped) << "only load modes 2 and 4 start";
    SceneLoaded(2);
    const uint64_t id = Pref(kSessionIdKey);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(g_Prefs.at(kSessionElapsedTimeKey), "0");
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].state, kSessionStarted);
    EXPECT_EQ(g_Events[0].id, id);
    EXPECT_EQ(g_Events[0].elapsed, 0u);

    Advance(10 * kMinute);
    EXPECT_EQ(GetTarvoConnectService().GetElapsedTime(), 10 * kMinute);
    Quit();
    EXPECT_EQ(Pref(kSessionElapsedTimeKey), 600000u);
    EXPECT_EQ(Pref(kSessionBackgroundTimeKey), g_Wall);
    Pause(true);
    EXPECT_EQ(g_Events.size(), 2u) << "a background notice while stopped is ignored";

    // A restart 5 minutes later keeps the session.
    GetTarvoConnectService().Reset();
    Advance(5 * kMinute);
    SceneLoaded(4);
    EXPECT_EQ(GetTarvoConnectService().GetSessionId(), id);
    EXPECT_EQ(g_Events.back().elapsed, 600000u);

    // More than 30 minutes in the background: a new one.
    Pause(true);
    Advance(31 * kMinute);
    Pause(false);
    EXPECT_NE(GetTarvoConnectService().GetSessionId(), id);
    EXPECT_EQ(Pref(kSessionIdKey), GetTarvoConnectService().GetSessionId());
    EXPECT_EQ(Pref(kSessionElapsedTimeKey), 0u);
}

TEST_F(PlayerSessionServiceTest, ASessionWithoutForegroundTimeIsRenewedEvenASecondLater)
{
    SceneLoaded(2);
    const uint64_t id = GetTarvoConnectService().GetSessionId();
    Quit(); // elapsed 0
    GetTarvoConnectService().Reset();
    Advance(1000);
    SceneLoaded(2);
    EXPECT_NE(GetTarvoConnectService().GetSessionId(), id);
}

TEST_F(PlayerSessionServiceTest, AWallClockSetBackAddsNothingAndKeepsTheSession)
{
    SceneLoaded(2);
    const uint64_t id = GetTarvoConnectService().GetSessionId();
    Advance(2 * kMinute);
    g_Wall -= 60 * kMinute; // stepped back an hour
    Pause(true);
    EXPECT_EQ(Pref(kSessionElapsedTimeKey), 2 * kMinute) << "foreground time is measured on the monotonic clock";
    g_Wall -= 60 * kMinute;
    Advance(1000);
    Pause(false);
    EXPECT_EQ(GetTarvoConnectService().GetSessionId(), id) << "a negative time away counts 0";
    Quit();
    EXPECT_LT(Pref(kSessionElapsedTimeKey), 3 * kMinute);
}

TEST_F(PlayerSessionServiceTest, DeleteAllKeepsTheSessionKeysAndTheCloudUserId)
{
    SceneLoaded(2);
    Advance(kMinute);
    Quit();
    g_Prefs[kCloudUserIdKey] = "user-1";
    g_Prefs["score"] = "12";
    const std::map<std::string, std::string> before = g_Prefs;
    CallbackArray<bool>& callbacks = GetPlayerPrefsDeleteAllCallbacks();
    callbacks.Invoke(false);
    g_Prefs.clear();
    callbacks.Invoke(true);
    EXPECT_EQ(g_Prefs.count("score"), 0u);
    for (const char* key : {kSessionIdKey, kSessionElapsedTimeKey, kSessionBackgroundTimeKey, kCloudUserIdKey})
        EXPECT_EQ(g_Prefs[key], before.at(key)) << key;
}

TEST_F(PlayerSessionServiceTest, SessionIdsArePositiveWithTheLowBitsRepeated)
{
    for (uint32_t ticks : {0u, 1u, 0x12345678u, 0xffffffffu})
    {
        const uint64_t id = TarvoConnectService::SessionIdFromTicks(ticks);
        EXPECT_EQ(id >> 63, 0u);
        EXPECT_EQ((id >> 32) & 0x7fffffffu, id & 0x7fffffffu);
    }
    // x = 0: m = 0x714acb3f, t = 0, r = m ^ (m >> 19).
    EXPECT_EQ(TarvoConnectService::SessionIdFromTicks(0), 0x714ac516714ac516ull);
}
} // namespace
