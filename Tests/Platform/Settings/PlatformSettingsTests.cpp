/*
 * Checks how text from environment variables becomes PlatformSettings, first through the single
 * Parse functions and then through ReadPlatformSettings, which gets a fake lookup instead of the
 * real environment. That lookup reads one global map, which tests replace whole before a read and
 * clear when they finish, so that no variable leaks into the next test. The rules under test are
 * that bad text is refused without changing the setting and that the error names the variable at
 * fault.
 */
#include "Platform/Settings/PlatformSettings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{
std::map<std::string, std::string> g_Environment;

// Like getenv, a null result means not set, which differs from set but empty. The pointer leads
// into the map's own string, so it is good only until that entry is changed or the map replaced.
const char* FakeLookup(const char* name)
{
    auto it = g_Environment.find(name);
    return it != g_Environment.end() ? it->second.c_str() : nullptr;
}

struct SizeCase
{
    const char* text;
    bool ok;
    int width;
    int height;
};

TEST(PlatformSettings, DisplaySizesParseOrAreRefused)
{
    // Both sides run from 1 to 8192, so 0 and 8193 fail. A capital X separates as well as a small
    // one, but signs, spaces and trailing text are refused.
    const SizeCase cases[] = {
        {"320x240", true, 320, 240}, {"1X1", true, 1, 1},      {"8192x8192", true, 8192, 8192},
        {"0x240", false, 0, 0},      {"8193x10", false, 0, 0}, {"320", false, 0, 0},
        {"320x", false, 0, 0},       {"x240", false, 0, 0},    {"-320x240", false, 0, 0},
        {"320x240x", false, 0, 0},   {"", false, 0, 0},        {" 320x240", false, 0, 0},
    };
    for (const SizeCase& c : cases)
    {
        // No case parses to 7, so a refused value that was written anyway would show.
        PlatformDisplaySize size{7, 7};
        EXPECT_EQ(ParseDisplaySizeSetting(c.text, size), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(size.width, c.width) << c.text;
            EXPECT_EQ(size.height, c.height) << c.text;
        }
        else
            EXPECT_EQ(size.width, 7) << "a refused value must leave the setting alone: " << c.text;
    }
}

TEST(PlatformSettings, ExtraDisplayListsParseInOrder)
{
    PlatformSettings s;
    ASSERT_TRUE(ParseExtraDisplaysSetting("1024x768,800x600", s));
    ASSERT_EQ(s.extraDisplayCount, 2);
    EXPECT_EQ(s.extraDisplays[1].width, 800);
    // Parsing replaces the list rather than adding to it: an empty text takes the count from 2
    // back to 0.
    ASSERT_TRUE(ParseExtraDisplaysSetting("", s));
    EXPECT_EQ(s.extraDisplayCount, 0);

    std::string many;
    // Builds a list of exactly the allowed length, with a comma before each entry but the first;
    // `tooMany` is one entry longer.
    for (int i = 0; i < PlatformSettings::kMaxExtraDisplays; ++i)
        many += (i ? "," : "") + std::string("10x10");
    EXPECT_TRUE(ParseExtraDisplaysSetting(many.c_str(), s));
    EXPECT_EQ(s.extraDisplayCount, PlatformSettings::kMaxExtraDisplays);
    const std::string tooMany = many + ",10x10";
    for (const char* bad : {"10x10,", ",10x10", "10x10;20x20", "10x10,,20x20", tooMany.c_str()})
    {
        // In "10x10," the first entry is good by itself, yet the count must stay 0: a list is
        // taken whole or not at all.
        PlatformSettings untouched;
        EXPECT_FALSE(ParseExtraDisplaysSetting(bad, untouched)) << bad;
        EXPECT_EQ(untouched.extraDisplayCount, 0) << bad;
    }
}

TEST(PlatformSettings, FrameTimesAndScalesParseOrAreRefused)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // A time is a decimal or a fraction. Zero and empty text both give 0, although the tiny 0.0001
    // is refused, so 0 stands apart from the lower limit. Division by zero, nan and inf must not
    // get through as numbers.
    const Case times[] = {{"1/30", true, 1.0 / 30.0}, {"0.02", true, 0.02}, {"0", true, 0.0},  {"", true, 0.0},
                          {"1/0", false, 0},          {"-0.1", false, 0},   {"nan", false, 0}, {"2", false, 0},
                          {"0.0001", false, 0},       {"1/30x", false, 0},  {"inf", false, 0}};
    for (const Case& c : times)
    {
        // Starts at a value no case yields, so "0" and empty text pass only if the parser really
        // writes 0.
        double value = -1.0;
        EXPECT_EQ(ParseFixedFrameTimeSetting(c.text, value), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
    float scale = 0.0f;
    EXPECT_TRUE(ParseScreenScaleSetting("2", scale));
    EXPECT_EQ(scale, 2.0f);
    for (const char* bad : {"0", "-1", "nan", "9", "2x"})
        EXPECT_FALSE(ParseScreenScaleSetting(bad, scale)) << bad;
}

TEST(PlatformSettings, ReadingTakesEveryVariableAndNamesTheBadOne)
{
    g_Environment = {{"TARVO_SCREEN_SIZE", "320x240"},
                     {"TARVO_SCREEN_SCALE", "2"},
                     {"TARVO_EXTRA_DISPLAYS", "100x50"},
                     {"TARVO_FIXED_FRAME_TIME", "1/30"}};
    PlatformSettings s;
    std::string error;
    ASSERT_TRUE(ReadPlatformSettings(s, error, &FakeLookup)) << error;
    EXPECT_EQ(s.screen.width, 320);
    EXPECT_EQ(s.screenScale, 2.0f);
    EXPECT_EQ(s.extraDisplayCount, 1);
    EXPECT_DOUBLE_EQ(s.fixedFrameTime, 1.0 / 30.0);
    // Pixels are the size times the scale: 320 x 2 = 640 and 240 x 2 = 480.
    const PlatformDisplaySize pixels = GetDisplayPixelSize(s.screen, s.screenScale);
    EXPECT_EQ(pixels.width, 640);
    EXPECT_EQ(pixels.height, 480);

    // The other three variables stay valid, so the size 320x240 could be read; the check on
    // `screen.width` proves that one bad variable holds back the good ones too.
    g_Environment["TARVO_SCREEN_SCALE"] = "lots";
    PlatformSettings unchanged;
    EXPECT_FALSE(ReadPlatformSettings(unchanged, error, &FakeLookup));
    EXPECT_NE(error.find("TARVO_SCREEN_SCALE"), std::string::npos) << error;
    EXPECT_NE(error.find("lots"), std::string::npos) << error;
    EXPECT_EQ(unchanged.screen.width, PlatformSettings().screen.width) << "a refused read changes nothing";

    g_Environment.clear();
    PlatformSettings defaults;
    EXPECT_TRUE(ReadPlatformSettings(defaults, error, &FakeLookup));
    EXPECT_EQ(defaults.screen.width, PlatformSettings().screen.width);
}

TEST(PlatformSettings, GameServiceModesParseOrAreRefused)
{
    const std::pair<const char*, int> cases[] = {{"account", 0}, {"signed-out", 1}, {"absent", 2}};
    for (const auto& [text, mode] : cases)
    {
        int out = -1;
        EXPECT_TRUE(ParseGameServiceSetting(text, out)) << text;
        EXPECT_EQ(out, mode) << text;
    }
    int out = 7;
    // The match is exact in case and length, and the mode's number is not accepted in place of its
    // word.
    for (const char* bad : {"", "Absent", "absent ", "1"})
        EXPECT_FALSE(ParseGameServiceSetting(bad, out)) << bad;
    // One check after the loop covers all four refusals, since they share `out`.
    EXPECT_EQ(out, 7);
    g_Environment = {{"TARVO_GAME_SERVICE", "absent"}};
    PlatformSettings s;
    std::string error;
    ASSERT_TRUE(ReadPlatformSettings(s, error, &FakeLookup)) << error;
    EXPECT_EQ(s.gameService, 2);
    g_Environment.clear();
}
} // namespace

TEST(PlatformSettings, ParticleSeedParsesOrIsRefused)
{
    // Seeds span the whole unsigned 32-bit range. The 64-bit type leaves room for -1 outside it,
    // which empty text selects.
    const std::pair<const char*, int64_t> cases[] = {{"0", 0}, {"42", 42}, {"4294967295", 4294967295LL}, {"", -1}};
    for (const auto& [text, seed] : cases)
    {
        int64_t out = 7;
        EXPECT_TRUE(ParseParticleSeedSetting(text, out)) << text;
        EXPECT_EQ(out, seed) << text;
    }
    int64_t out = 7;
    // "-1" is refused as text although -1 is the stored default. 4294967296 is one past the top,
    // and the last entry overflows 64 bits as well, so the parser must notice overflow and not
    // wrap.
    for (const char* bad : {"-1", "4294967296", "12a", " 3", "99999999999999999999999"})
        EXPECT_FALSE(ParseParticleSeedSetting(bad, out)) << bad;
    EXPECT_EQ(out, 7);
    EXPECT_EQ(PlatformSettings().particleSeed, -1) << "the clock by default";

    g_Environment = {{"TARVO_PARTICLE_SEED", "123"}};
    PlatformSettings s;
    std::string error;
    ASSERT_TRUE(ReadPlatformSettings(s, error, &FakeLookup)) << error;
    EXPECT_EQ(s.particleSeed, 123);
    g_Environment = {{"TARVO_PARTICLE_SEED", "x"}};
    EXPECT_FALSE(ReadPlatformSettings(s, error, &FakeLookup));
    EXPECT_NE(error.find("TARVO_PARTICLE_SEED"), std::string::npos) << error;
    g_Environment.clear();
}

TEST(PlatformSettings, FileURLChunkParsesOrIsRefused)
{
    const std::pair<const char*, uint32_t> cases[] = {{"1", 1}, {"7168", 7168}, {"1048576", 1048576}};
    for (const auto& [text, bytes] : cases)
    {
        uint32_t out = 7;
        EXPECT_TRUE(ParseFileURLChunkSetting(text, out)) << text;
        EXPECT_EQ(out, bytes) << text;
    }
    uint32_t out = 7;
    // Accepted sizes run from 1 to 1048576. Empty text is refused here, unlike for the particle
    // seed, and there are no unit suffixes.
    for (const char* bad : {"", "0", "-1", "1048577", "7k", " 7", "99999999999999999999"})
        EXPECT_FALSE(ParseFileURLChunkSetting(bad, out)) << bad;
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(PlatformSettings().fileURLChunk, 65536u);

    g_Environment = {{"TARVO_FILE_URL_CHUNK", "7168"}};
    PlatformSettings s;
    std::string error;
    ASSERT_TRUE(ReadPlatformSettings(s, error, &FakeLookup)) << error;
    EXPECT_EQ(s.fileURLChunk, 7168u);
    g_Environment = {{"TARVO_FILE_URL_CHUNK", "0"}};
    EXPECT_FALSE(ReadPlatformSettings(s, error, &FakeLookup));
    EXPECT_NE(error.find("TARVO_FILE_URL_CHUNK"), std::string::npos) << error;
    g_Environment.clear();
}

TEST(PlatformSettings, MetalAnswersParseOrAreRefused)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"TARVO_METAL", "present", true},          {"TARVO_METAL", "yes", false},
        {"TARVO_METAL_FEATURE_SETS", "1,7", true}, {"TARVO_METAL_FEATURE_SETS", "none", true},
        {"TARVO_METAL_FEATURE_SETS", "2", false},  {"TARVO_METAL_FEATURE_SETS", "1,1", false},
        {"TARVO_METAL_FEATURE_SETS", "1,", true},  {"TARVO_METAL_SAMPLE_COUNTS", "4", true},
        {"TARVO_METAL_SAMPLE_COUNTS", "3", false}, {"TARVO_METAL_SAMPLE_COUNTS", "unanswered", true},
        {"TARVO_METAL_SYSTEM", "8.3", true},       {"TARVO_METAL_SYSTEM", "8.x", false},
        {"TARVO_METAL_SYSTEM", "", false},         {"TARVO_METAL_DEVICE", "Some GPU", true},
    };
    for (const Case& c : cases)
    {
        // Replacing the whole map leaves just this one variable set, so the result depends on it
        // alone; the detail variables are checked even when TARVO_METAL is absent.
        g_Environment = {{c.name, c.value}};
        PlatformSettings s;
        std::string error;
        EXPECT_EQ(c.ok, ReadPlatformSettings(s, error, &FakeLookup)) << c.name << "=" << c.value;
        if (!c.ok)
        {
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
        }
    }
    g_Environment = {{"TARVO_METAL", "present"},
                     {"TARVO_METAL_FEATURE_SETS", "1,4"},
                     {"TARVO_METAL_SAMPLE_COUNTS", "2,8"},
                     {"TARVO_METAL_SYSTEM", "8.0"}};
    PlatformSettings s;
    std::string error;
    ASSERT_TRUE(ReadPlatformSettings(s, error, &FakeLookup)) << error;
    EXPECT_TRUE(s.metalFramework);
    // Feature sets are not packed like the sample counts below: "1,4" gives 3, whereas setting
    // bits 1 and 4 would give 18.
    EXPECT_EQ(3, s.metalFeatureSets);
    // A sample count n sets bit n, so "2,8" gives 4 + 256 = 260.
    EXPECT_EQ((1u << 2) | (1u << 8), s.metalSampleCounts);
    EXPECT_TRUE(s.metalAnswersSampleCount);
    EXPECT_EQ("8.0", s.metalSystemVersion);
    g_Environment.clear();
    PlatformSettings defaults;
    EXPECT_TRUE(ReadPlatformSettings(defaults, error, &FakeLookup));
    EXPECT_FALSE(defaults.metalFramework);
}

TEST(PlatformSettings, OnOffSwitchesAreOnOrOffAndOffByDefault)
{
    // Only the exact lower-case words count. A variable that is set but empty is an error, not the
    // same as one that is missing.
    const struct
    {
        const char* text;
        bool ok, on;
    } cases[] = {
        {"on", true, true}, {"off", true, false}, {"On", false, false}, {"1", false, false}, {"", false, false}};
    // Every on/off switch reads the same way.
    const struct
    {
        const char* name;
        // A pointer to member lets one loop check each switch, so a new on/off setting needs just
        // another row here.
        bool PlatformSettings::*field;
    } switches[] = {{"TARVO_DEFERRED_SHADING", &PlatformSettings::deferredShading},
                    {"TARVO_COMPUTE_SHADERS", &PlatformSettings::computeShaders}};
    for (const auto& sw : switches)
    {
        for (const auto& c : cases)
        {
            g_Environment = {{sw.name, c.text}};
            PlatformSettings s;
            std::string error;
            EXPECT_EQ(c.ok, ReadPlatformSettings(s, error, &FakeLookup)) << sw.name << " " << c.text;
            if (c.ok)
                EXPECT_EQ(c.on, s.*sw.field) << sw.name << " " << c.text;
            else
                EXPECT_NE(error.find(sw.name), std::string::npos) << error;
        }
        EXPECT_FALSE(PlatformSettings().*sw.field) << sw.name;
    }
    g_Environment.clear();
}

TEST(PlatformSettings, NetBindIsADottedAddressOrIsRefusedWhole)
{
    EXPECT_EQ(PlatformSettings().netBind, "127.0.0.1");
    for (const char* good : {"0.0.0.0", "127.0.0.2", "255.255.255.255", "10.0.0.1"})
    {
        std::string out;
        EXPECT_TRUE(ParseNetBindSetting(good, out)) << good;
        EXPECT_EQ(out, good);
    }
    for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "010.0.0.1", "1.2.3.4 ", " 1.2.3.4",
                            "1..2.3", "1.2.3.4:80", "-1.2.3.4", "1234.1.1.1"})
    {
        std::string out = "unchanged";
        EXPECT_FALSE(ParseNetBindSetting(bad, out)) << bad;
        EXPECT_EQ(out, "unchanged") << bad;
    }
    g_Environment = {{"TARVO_NET_BIND", "0.0.0.0"}};
    PlatformSettings s;
    std::string error;
    ASSERT_TRUE(ReadPlatformSettings(s, error, &FakeLookup)) << error;
    EXPECT_EQ(s.netBind, "0.0.0.0");
    g_Environment = {{"TARVO_NET_BIND", "all"}};
    EXPECT_FALSE(ReadPlatformSettings(s, error, &FakeLookup));
    EXPECT_NE(error.find("TARVO_NET_BIND"), std::string::npos) << error;
    g_Environment.clear();
}
