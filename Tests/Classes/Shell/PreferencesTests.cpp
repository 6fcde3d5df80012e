#include "Classes/Shell/Preferences.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace
{
class Preferences : public TemporaryFolderTest
{
  protected:
    core::string PrefsPath() const { return Path("Library/Preferences/player.prefs"); }
};

TEST_F(Preferences, ReadsAcceptOnlyTheirOwnKind)
{
    PreferencesStore store(nullptr);
    store.SetInt("i", 7);
    store.SetFloat("f", 1.5f);
    store.SetString("s", "text");
    store.SetBool("b", true);
    struct Case
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    };
    const Case cases[] = {
        {"i", 7, -1.0f, "default"},        {"f", -1, 1.5f, "default"},
        {"s", -1, -1.0f, "text"},          {"b", 1, -1.0f, "default"}, // a boolean reads as an integer
        {"missing", -1, -1.0f, "default"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(store.GetInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(store.GetFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(store.GetString(c.key, "default"), c.asString) << c.key;
        EXPECT_EQ(store.HasKey(c.key), std::string(c.key) != "missing") << c.key;
    }
}

TEST_F(Preferences, AtSignsInKeysAreUnderscores)
{
    PreferencesStore store(nullptr);
    store.SetInt("user@host", 3);
    EXPECT_EQ(store.GetInt("user_host", 0), 3);
    EXPECT_EQ(store.GetInt("user@host", 0), 3);
    store.SetInt("user_host", 4);
    EXPECT_EQ(store.GetCount(), 1u);
    EXPECT_EQ(store.GetInt("user@host", 0), 4);
    store.DeleteKey("user@host");
    EXPECT_FALSE(store.HasKey("user_host"));
}

TEST_F(Preferences, ValuesSurviveARestartExactlyAndDeleteAllEmptiesTheFile)
{
    {
        PreferencesStore store(PrefsPath().c_str());
        store.SetInt("TarvoGraphicsQuality", -2147483647 - 1);
        store.SetFloat("volume", 0.1f);
        store.SetFloat("nan", std::nanf(""));
        store.SetString("name", std::string("line\nbreak and \0 zero", 21).c_str());
        store.SetString("with space key", "");
        store.SetBool("flag", false);
        EXPECT_TRUE(store.Sync());
    }
    PreferencesStore store(PrefsPath().c_str());
    EXPECT_EQ(store.GetCount(), 6u);
    EXPECT_EQ(store.GetInt("TarvoGraphicsQuality", 0), -2147483647 - 1);
    EXPECT_EQ(store.GetFloat("volume", 0.0f), 0.1f);
    EXPECT_TRUE(std::isnan(store.GetFloat("nan", 0.0f)));
    EXPECT_EQ(store.GetString("name", ""), "line\nbreak and ");
    EXPECT_TRUE(store.HasKey("with space key"));
    EXPECT_EQ(store.GetInt("flag", 5), 0);

    store.DeleteAll();
    EXPECT_TRUE(store.Sync());
    store.Reload();
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST_F(Preferences, UnsavedChangesAreLostAndAnUnchangedStoreWritesNothing)
{
    PreferencesStore store(PrefsPath().c_str());
    EXPECT_TRUE(store.Sync());
    EXPECT_FALSE(Exists(PrefsPath()));
    store.SetInt("a", 1);
    store.Reload();
    EXPECT_FALSE(store.HasKey("a"));
}

TEST_F(Preferences, ADamagedFileReadsAsEmptyWithAClearError)
{
    ASSERT_TRUE(EnsurePreferencesFolder(Path("Library/Preferences").c_str()));
    struct Case
    {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"garbage", "unknown header"},
        {"tarvo-prefs 1\ni 1 a 12", "bad entry end"},
        {"tarvo-prefs 1\ni 1 a 99999999999\n", "bad integer"},
        {"tarvo-prefs 1\ns 1 a 999999 x\n", "bad string"},
        {"tarvo-prefs 1\nf 1 a 3f80\n", "bad float"},
        {"tarvo-prefs 1\nx 1 a 1\n", "unknown value kind"},
        {"tarvo-prefs 1\ni 99999999999999999999 a 1\n", "bad entry"},
        {"tarvo-prefs 1\ni 1 a 1\ni 1 b", "bad entry"},
    };
    for (const Case& c : cases)
    {
        WriteText(PrefsPath(), c.text);
        PreferencesStore store(PrefsPath().c_str());
        ConsoleCapture console;
        EXPECT_EQ(store.GetCount(), 0u) << c.text;
        EXPECT_TRUE(console.Contains("is damaged")) << c.text;
        EXPECT_TRUE(console.Contains(c.reason)) << c.text << " / " << console.Text();
    }
    // A well-formed file parses; of equal keys the later line wins, in any order.
    WriteText(PrefsPath(), "tarvo-prefs 1\ni 1 z 1\ni 1 a 2\ni 1 z 3\n");
    {
        PreferencesStore store(PrefsPath().c_str());
        EXPECT_EQ(store.GetInt("z", 0), 3);
        EXPECT_EQ(store.GetCount(), 2u);
    }

    WriteText(PrefsPath(), "tarvo-prefs 1\ni 1 a -5\nf 1 b 3fc00000\ns 1 c 2 hi\nb 1 d 1\n");
    PreferencesStore store(PrefsPath().c_str());
    EXPECT_EQ(store.GetInt("a", 0), -5);
    EXPECT_EQ(store.GetFloat("b", 0.0f), 1.5f);
    EXPECT_EQ(store.GetString("c", ""), "hi");
    EXPECT_EQ(store.GetInt("d", 0), 1);
}

TEST_F(Preferences, TheFileIsJsonAndAFileOfTheFirstFormatIsRewrittenOnceRead)
{
    ASSERT_TRUE(EnsurePreferencesFolder(Path("Library/Preferences").c_str()));
    WriteText(PrefsPath(), "tarvo-prefs 1\ni 1 a -5\nf 1 b 3fc00000\ns 1 c 2 hi\nb 1 d 1\n");
    {
        PreferencesStore store(PrefsPath().c_str());
        EXPECT_EQ(store.GetInt("a", 0), -5);
    }
    EXPECT_EQ(ReadText(PrefsPath()),
              "{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"key\":\"a\",\"int\":-5},{\"key\":\"b\","
              "\"float\":\"3fc00000\"},{\"key\":\"c\",\"string\":\"hi\"},{\"key\":\"d\",\"bool\":true}]}\n");
    PreferencesStore store(PrefsPath().c_str());
    EXPECT_EQ(store.GetInt("a", 0), -5);
    EXPECT_EQ(store.GetFloat("b", 0.0f), 1.5f);
    EXPECT_EQ(store.GetString("c", ""), "hi");
    EXPECT_EQ(store.GetInt("d", 0), 1);

    // Damaged JSON documents read as empty with the reason.
    struct Case
    {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"{\"format\":\"tarvo-prefs\",\"version\":3,\"values\":[]}", "unknown header"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2}", "bad entry"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"key\":\"a\",\"int\":\"1\"}]}", "bad integer"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"key\":\"a\",\"int\":4294967296}]}", "bad integer"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"key\":\"a\",\"float\":\"3f80\"}]}", "bad float"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"key\":\"a\",\"long\":1}]}", "unknown value kind"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"key\":\"a\",\"int\":1,\"bool\":true}]}",
         "bad entry"},
        {"{\"format\":\"tarvo-prefs\",\"version\":2,\"values\":[{\"int\":1}]}", "bad entry"},
    };
    for (const Case& c : cases)
    {
        WriteText(PrefsPath(), c.text);
        PreferencesStore damaged(PrefsPath().c_str());
        ConsoleCapture console;
        EXPECT_EQ(damaged.GetCount(), 0u) << c.text;
        EXPECT_TRUE(console.Contains(c.reason)) << c.text << " / " << console.Text();
    }
}

// In a forked child: the file size limit stops the write of a large value part way.
void WriteBigValueUnderFileSizeLimit(const char* path, bool ignoreSignal)
{
    if (ignoreSignal)
        signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    PreferencesStore store(path);
    store.SetString("big", std::string(100000, 'x').c_str());
    const bool written = store.Sync();
    CHILD_CHECK(!written);
    _exit(0);
}

// A process killed while it writes (here by the file-size limit's signal) leaves the previous file
// whole; a write that fails (the signal ignored) reports it and keeps the previous file too.
TEST_F(Preferences, KilledOrFailingMidWriteLeavesThePreviousFile)
{
    {
        PreferencesStore store(PrefsPath().c_str());
        store.SetInt("kept", 1);
        ASSERT_TRUE(store.Sync());
    }
    const core::string path = PrefsPath();
    EXPECT_EXIT(WriteBigValueUnderFileSizeLimit(path.c_str(), false), ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EXIT(WriteBigValueUnderFileSizeLimit(path.c_str(), true), ::testing::ExitedWithCode(0), "");
    PreferencesStore store(PrefsPath().c_str());
    EXPECT_EQ(store.GetInt("kept", 0), 1);
    EXPECT_FALSE(store.HasKey("big"));
}

// A store installed for one scope; putting the earlier one back answers this one.
class ScopedPreferencesStore
{
  public:
    explicit ScopedPreferencesStore(PreferencesStore* store) : m_Store(store), m_Previous(SetPreferencesStore(store)) {}
    ~ScopedPreferencesStore() { EXPECT_EQ(SetPreferencesStore(m_Previous), m_Store); }
    ScopedPreferencesStore(const ScopedPreferencesStore&) = delete;
    ScopedPreferencesStore& operator=(const ScopedPreferencesStore&) = delete;

  private:
    PreferencesStore* m_Store;
    PreferencesStore* m_Previous;
};

TEST_F(Preferences, ThePlayerPrefsCallsUseTheInstalledStore)
{
    PreferencesStore store(PrefsPath().c_str());
    const ScopedPreferencesStore installed(&store);
    EXPECT_TRUE(PlayerPrefs::SetInt("a", 1));
    EXPECT_TRUE(PlayerPrefs::SetFloat("b", 2.0f));
    EXPECT_TRUE(PlayerPrefs::SetString("c", "3"));
    EXPECT_EQ(PlayerPrefs::GetFloat("a", 9.0f), 9.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("b", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetString("c", ""), "3");
    EXPECT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}
} // namespace
