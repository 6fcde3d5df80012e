/*
 * Feeds JSON text through a listener map into a configuration value and a settings store, then
 * checks what changed and what kept its default. ConfigReader joins the three, so one Read call
 * dispatches the sections by name and leaves the results in its fields. The fixture tests go on to
 * the values file on disk and to the cloud user id, which is looked up through shell queries.
 * Those queries work on a map and a save counter at namespace scope, which InstallPreferences
 * resets.
 */
#include "Runtime/Analytics/ConnectConfig.h"
#include "Runtime/Analytics/ConnectShell.h"
#include "Tests/Runtime/Analytics/AnalyticsTestHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace TarvoEngine::Connect;

namespace
{
std::vector<int32_t> List(const dynamic_array<int32_t>& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

// A configuration read as the client reads it: the "connect" and "prefs" listeners registered.
struct ConfigReader
{
    ConfigReader()
    {
        // The callbacks receive raw addresses of this object's own members, so a reader must stay
        // where it was constructed for as long as the map can dispatch.
        map = ConfigListenerMap::Create();
        map->GetCallbacks(core::string("connect")).Register(&ReadConnectSection, &config);
        map->GetCallbacks(core::string("prefs")).Register(&RemoteSettingsStore::OnPrefs, &prefs);
        prefs.SetNotice([](void* data) { ++*static_cast<int*>(data); }, &notices);
    }
    // The destructor body runs before the members are destroyed, so the map is released while
    // config and prefs still exist.
    ~ConfigReader() { map->Release(); }
    bool Read(const std::string& text) { return map->Dispatch(core::string(text.c_str())); }

    ConfigValue config;
    RemoteSettingsStore prefs;
    int notices = 0;
    ConfigListenerMap* map;
};

std::map<std::string, std::string> g_Preferences;
int g_PreferenceSaves = 0;

// Entries that a test wants the queries to find must be added after this call, since it empties
// the store.
void InstallPreferences()
{
    g_Preferences.clear();
    g_PreferenceSaves = 0;
    ConnectShellQueries queries;
    queries.getPreferenceString = [](const char* key, const char* fallback)
    {
        auto it = g_Preferences.find(key);
        return core::string(it != g_Preferences.end() ? it->second.c_str() : fallback);
    };
    queries.setPreferenceString = [](const char* key, const char* value)
    {
        g_Preferences[key] = value;
        return true;
    };
    queries.savePreferences = []
    {
        ++g_PreferenceSaves;
        return true;
    };
    SetConnectShellQueries(queries);
}
} // namespace

TEST(ConnectConfig, IntegerListsTakeTheirFirstTwentyNonZeroEntriesOrKeepTheCurrentList)
{
    const std::vector<int32_t> defaults = {60, 120, 120, 300, 600, 900};
    std::string twentyFive = "[";
    std::vector<int32_t> firstTwenty;
    for (int i = 1; i <= 25; ++i)
    {
        // Builds [1,2,...,25]. The expected list stops at 20, so entries 21 to 25 must be dropped
        // without the whole list being refused.
        twentyFive += (i > 1 ? "," : "") + std::to_string(i);
        if (i <= 20)
            firstTwenty.push_back(i);
    }
    twentyFive += "]";
    struct Case
    {
        // Raw JSON spliced in as the member's value, so wrong types can be tried too. [0, 30]
        // loses its zero and gives {30}; [0, 0] has nothing left and keeps the current list, as do
        // a string and an object.
        std::string value;
        std::vector<int32_t> list;
    } cases[] = {
        {"[0, 30]", {30}},         {"[]", defaults},     {"[0, 0]", defaults},
        {twentyFive, firstTwenty}, {"\"30\"", defaults}, {"{\"a\":1}", defaults},
    };
    for (const Case& c : cases)
    {
        ConfigReader reader;
        EXPECT_TRUE(reader.Read("{\"connect\":{\"app_running_timeout_in_sec\":" + c.value + "}}"));
        EXPECT_EQ(List(reader.config.appRunningIntervals), c.list) << c.value;
        // The retry delays follow the same rule.
        ConfigReader retries;
        retries.Read("{\"connect\":{\"session\":{\"dispatch_retry_in_sec\":" + c.value + "}}}");
        const std::vector<int32_t> retryDefaults = {1, 2, 30, 60, 120, 300};
        // The two lists have different defaults, so an expected default list is swapped for the
        // retry one: [] gives {1, 2, 30, 60, 120, 300} here, while [0, 30] gives {30} in both.
        EXPECT_EQ(List(retries.config.session.retryDelays), c.list == defaults ? retryDefaults : c.list) << c.value;
    }
}

TEST(ConnectConfig, SectionsChangeOnlyWhatTheyHoldAndNonObjectsChangeNothing)
{
    ConfigReader reader;
    EXPECT_TRUE(reader.Read("{\"connect\":{\"enabled\":false,\"events_end_point\":\"http://127.0.0.1:9/e\","
                            "\"protocol_version\":2,\"session\":{\"resume_timeout_in_sec\":0,"
                            "\"grouping\":{\"max_num_in_group\":10}}}}"));
    const ConfigValue defaults;
    EXPECT_FALSE(reader.config.enabled);
    EXPECT_EQ(Text(reader.config.eventsUrl), "http://127.0.0.1:9/e");
    EXPECT_EQ(Text(reader.config.newerEventsUrl), Text(defaults.newerEventsUrl));
    EXPECT_EQ(reader.config.protocolVersion, 2);
    // The zero sent for this timeout does not replace the current 1800.
    EXPECT_EQ(reader.config.session.resumeTimeoutInSec, 1800);
    const GroupingConfig& g = reader.config.session.grouping;
    EXPECT_EQ(g.maxNumInGroup, 10);
    // The six grouping members absent from the text keep their defaults. Both lists are
    // positional, so a member added to one needs its number at the same place in the other.
    EXPECT_EQ(
        std::vector<int32_t>({g.maxNumInQueue, g.minWaitNumInGroup, g.maxTimeoutInSec, g.archivedSessionExpiryTimeInSec,
                              g.maxContinuousRequest, g.maxContinuousRequestTimeoutInSec}),
        std::vector<int32_t>({300, 1, 300, 2592000, 20, 60}));

    // Remote input that is not what it should be: nothing changes, nothing crashes.
    const char* const hostile[] = {
        "not json",
        "[{\"connect\":{\"enabled\":false}}]",
        "{\"connect\":5}",
        "{\"connect\":[{\"enabled\":false}]}",
        "{\"connect\":{\"session\":7,\"enabled\":\"yes\"}}",
        "{\"connect\":{\"session\":{\"grouping\":[1,2]}}}",
        "{\"prefs\":[1,2]}",
        "\"prefs\"",
    };
    // Several of these are valid JSON with the wrong shape, so the checks look at the resulting
    // state and not at what Read returns.
    for (const char* text : hostile)
    {
        ConfigReader other;
        other.Read(text);
        EXPECT_EQ(other.config.session.resumeTimeoutInSec, 1800) << text;
        EXPECT_EQ(other.config.session.grouping.maxNumInGroup, 30) << text;
        EXPECT_EQ(other.notices, 0) << text;
    }
    EXPECT_FALSE(ConfigReader().Read("{\"connect\":"));
}

TEST(ConnectConfig, RemoteSettingsKeepTheKindsOfTheirValuesAndAreReplacedWhole)
{
    ConfigReader reader;
    // Ten members, five kept: null, the array, the object and 5000000000, which does not fit in an
    // int32_t, are skipped, and the second "a" does not override the first. 2e0 is stored as a
    // float although its value is whole.
    reader.Read("{\"prefs\":{\"a\":1,\"b\":1.5,\"c\":true,\"d\":\"x\",\"e\":null,\"f\":[1],\"g\":5000000000,"
                "\"h\":{},\"a\":2,\"i\":2e0}}");
    struct Expected
    {
        const char* key;
        int32_t kind;
        std::function<bool(const RemoteSettingValue&)> holds;
    } expected[] = {
        {"a", kRemoteSettingInt, [](const RemoteSettingValue& v) { return v.intValue == 1; }},
        {"b", kRemoteSettingFloat, [](const RemoteSettingValue& v) { return v.floatValue == 1.5f; }},
        {"c", kRemoteSettingBool, [](const RemoteSettingValue& v) { return v.boolValue; }},
        {"d", kRemoteSettingString, [](const RemoteSettingValue& v) { return Text(v.text) == "x"; }},
        {"i", kRemoteSettingFloat, [](const RemoteSettingValue& v) { return v.floatValue == 2.0f; }},
    };
    for (const Expected& e : expected)
    {
        RemoteSettingValue value;
        ASSERT_TRUE(reader.prefs.Get(core::string(e.key), value)) << e.key;
        EXPECT_EQ(value.kind, e.kind) << e.key;
        EXPECT_TRUE(e.holds(value)) << e.key;
    }
    EXPECT_EQ(reader.prefs.GetCount(), 5u);
    EXPECT_EQ(reader.notices, 1);

    reader.Read("{\"connect\":{}}");
    EXPECT_EQ(reader.prefs.GetCount(), 5u) << "a file without prefs keeps the store";
    // An empty object still counts as a section: it clears the store and gives the second notice,
    // whereas the read without prefs gave none.
    reader.Read("{\"prefs\":{}}");
    EXPECT_EQ(reader.prefs.GetCount(), 0u);
    EXPECT_EQ(reader.notices, 2);
}

class ConnectValuesTest : public AnalyticsHomeTest
{
  protected:
    ConnectValuesTest() : AnalyticsHomeTest("connect-values") {}
    void SetUp() override
    {
        AnalyticsHomeTest::SetUp();
        InstallPreferences();
    }
    void TearDown() override
    {
        // Default queries replace the lambdas, so tests that run later do not reach this file's
        // preference map.
        SetConnectShellQueries(ConnectShellQueries());
        AnalyticsHomeTest::TearDown();
    }
};

TEST_F(ConnectValuesTest, PersistentValuesComeBackWholeFromTheValuesFile)
{
    auto& handler = Handler();
    PersistentValues values;
    values.configEntityTag = "\"tag\"";
    values.engineVersion = "3.4";
    values.applicationVersion = "1.0";
    // Above the int32_t maximum of 2147483647, so the round trip also shows that the hash is
    // handled as unsigned.
    values.deviceInfoHash = 4000000000u;
    values.installed = true;
    values.customEventTime = 1u << 20;
    values.customEventCount = 3;
    ASSERT_TRUE(SaveValues(handler, values));
    EXPECT_EQ(ReadText(ServiceFolder() / "values"),
              "{\"config_etag\":\"\\\"tag\\\"\",\"app_info_hash\":4000000000,\"app_installed\":true,"
              "\"engine_ver\":\"3.4\",\"app_ver\":\"1.0\",\"custom_event_time\":1048576,\"custom_event_count\":3}");
    PersistentValues back;
    ASSERT_TRUE(RestoreValues(handler, back));
    EXPECT_EQ(Text(back.ToJson()), Text(values.ToJson()));

    // Unknown members are ignored, absent ones leave the field; a file beyond the bound is not read.
    PersistentValues partial;
    partial.FromJson(core::string("{\"app_ver\":\"2.0\",\"other\":1}"));
    EXPECT_EQ(Text(partial.applicationVersion), "2.0");
    EXPECT_FALSE(partial.installed);
    WriteText(ServiceFolder() / "values", "{\"app_ver\":\"" + std::string(kValuesFileLimit, 'x') + "\"}");
    PersistentValues untouched;
    EXPECT_FALSE(RestoreValues(handler, untouched));
    EXPECT_TRUE(untouched.applicationVersion.empty());
    WriteText(ServiceFolder() / "config", std::string(kConfigFileLimit + 1, ' '));
    core::string config;
    EXPECT_FALSE(handler.ReadFile(core::string("config"), config, kConfigFileLimit));
    // The same file reads when no limit is passed, so the refusal above came from its size.
    EXPECT_TRUE(handler.ReadFile(core::string("config"), config));
}

TEST_F(ConnectValuesTest, CloudUserIdIsKeptOrMadeOnce)
{
    struct Case
    {
        const char* stored; // null: none
        bool kept;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", true}, {"00000000000000000000000000000000", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        // Resets the store and the save counter, so the check for exactly one save holds for each
        // case by itself.
        InstallPreferences();
        if (c.stored != nullptr)
            g_Preferences["tarvo.cloud_userid"] = c.stored;
        core::string cache;
        const std::string id = Text(GetCloudUserId(cache));
        if (c.kept)
            EXPECT_EQ(id, c.stored);
        else
        {
            EXPECT_EQ(id.size(), 32u);
            EXPECT_NE(id, "00000000000000000000000000000000");
            EXPECT_EQ(g_Preferences["tarvo.cloud_userid"], id);
            EXPECT_EQ(g_PreferenceSaves, 1);
        }
        // Changing the stored value behind the cache shows that the second call answers from the
        // cache; a new lookup would return "changed".
        g_Preferences["tarvo.cloud_userid"] = "changed";
        EXPECT_EQ(Text(GetCloudUserId(cache)), id) << "the cached id is kept";
    }
}
