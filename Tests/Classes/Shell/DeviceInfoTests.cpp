/*
 * Checks the answers the shell gives about device, system, language, fonts and links, mostly with
 * tables of inputs and expected results. The device model can be replaced process-wide, and other
 * answers such as generation, vibration and touch pressure follow from it, so a test that changes
 * it restores the host's model. Links go to a recording launcher instead of the desktop. The last
 * part ends child processes to check the handler for uncaught exceptions.
 */
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/PlatformServices.h"
#include "Classes/Shell/SystemFonts.h"
#include "Classes/Shell/TouchInput.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cstring>
#include <exception>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The full model string counts, not its beginning: iPhone2,1 gives 3, while iPhone2,2 gives 10001
// like iPhone11,2. Names that belong to no device, the empty one included, give 0 and a density of
// 0.
TEST(DeviceFacts, GenerationAndDensityByModel)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    const Case cases[] = {
        {"iPhone2,1", 3, 163.0f},   {"iPhone2,2", 10001, 326.0f}, {"iPhone5,2", 13, 326.0f},
        {"iPhone5,3", 17, 326.0f},  {"iPhone7,1", 22, 401.0f},    {"iPhone7,2", 21, 326.0f},
        {"iPhone9,3", 31, 326.0f},  {"iPhone10,6", 39, 458.0f},   {"iPhone11,2", 10001, 326.0f},
        {"iPod4,1", 9, 326.0f},     {"iPod7,1", 33, 326.0f},      {"iPad2,5", 15, 163.0f},
        {"iPad4,3", 19, 264.0f},    {"iPad4,7", 23, 326.0f},      {"iPad5,1", 28, 326.0f},
        {"iPad6,5", 10002, 264.0f}, {"iPad6,7", 27, 264.0f},      {"iPad7,4", 36, 264.0f},
        {"x86_64", 0, 0.0f},        {"Linux", 0, 0.0f},           {"", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
        // Density is looked up from the expected generation, not from the result above, so a wrong
        // model entry does not also fail this check.
        EXPECT_FLOAT_EQ(ScreenDPIForGeneration(c.generation), c.dpi) << c.model;
    }
    // In the table above, 27 belongs to iPad6,7 and 31 to iPhone9,3.
    EXPECT_TRUE(IsStylusCapableGeneration(27));
    EXPECT_FALSE(IsStylusCapableGeneration(31));
}

TEST(DeviceFacts, TheHostModelDrivesGenerationAndVibration)
{
    EXPECT_STREQ(TarvoDeviceModel(), "Linux");
    EXPECT_FALSE(SupportsVibration());
    SetDeviceModel("iPhone8,1");
    EXPECT_EQ(TarvoDeviceGeneration(), 25);
    EXPECT_TRUE(SupportsVibration());
    // Clears the replacement, so later tests see the host's model again.
    SetDeviceModel("");
    EXPECT_STREQ(TarvoDeviceModel(), "Linux");
}

// The size is rounded up to a power of two and divided by four. 3000 becomes 4096 and gives 1024;
// 4096 is already a power and stays; 1 gives 0 by integer division. The largest int rounds up to
// 2147483648, which no longer fits an int, yet its quarter does.
TEST(DeviceFacts, MemoryIsWholeAndGraphicsMemoryIsAQuarterOfTheNextPowerOfTwo)
{
    EXPECT_EQ(GraphicsMemoryFromSystemMemory(3000), 1024);
    EXPECT_EQ(GraphicsMemoryFromSystemMemory(4096), 1024);
    EXPECT_EQ(GraphicsMemoryFromSystemMemory(1), 0);
    EXPECT_EQ(GraphicsMemoryFromSystemMemory(0), 0);
    EXPECT_EQ(GraphicsMemoryFromSystemMemory(2147483647), 536870912);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // The cast makes the product 64 bits wide, and the shift, which applies after the
    // multiplication, turns bytes into megabytes. The tolerance of 2 below allows for rounding.
    const int64_t expectedMB = int64_t(pages) * pageSize >> 20;
    // Machines with more than 64 GB would have lost their high bits in 16 bits: compare whole.
    EXPECT_NEAR(double(GetSystemMemoryMB()), double(expectedMB), 2.0);
    EXPECT_GT(GetSystemMemoryMB(), 0);
}

TEST(DeviceFacts, NamesFromTheSystemAndFixedInstallFacts)
{
    EXPECT_STREQ(TarvoSystemName(), "Linux");
    EXPECT_EQ(GetOperatingSystemText(), (std::string("Linux ") + TarvoSystemVersion()).c_str());
    EXPECT_GT(std::strlen(GetProcessorTypeText()), 0u);
    EXPECT_GE(TarvoCPUCount(), 1);
    EXPECT_GT(std::strlen(TarvoDeviceName()), 0u);
    EXPECT_EQ(TarvoGetInstallMode(), 1);
    EXPECT_STREQ(TarvoGetInstallerStore(), "Apple Store");
    EXPECT_EQ(TarvoGetRootedDeviceState(), kRootedDeviceStateNotRooted);
    EXPECT_FALSE(IsRootedDevice(TarvoGetRootedDeviceState()));
    EXPECT_TRUE(IsRootedDevice(kRootedDeviceStateRooted));
    EXPECT_EQ(TarvoAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(TarvoAdvertisingTrackingEnabled());
    EXPECT_EQ(FormatUncaughtException("E", "why", "at x"), "Uncaught exception: E: why\nat x");
}

// In the 8-4-4-4-12 layout the third group starts at index 14, and its first digit is the UUID
// version.
TEST(DeviceFacts, TheVendorIdentifierIsAVersion4UuidKeptAcrossCalls)
{
    TemporaryFolder home;
    // Must be in place before the first request, so the identifier is tied to the temporary home
    // and not the real one.
    ScopedPlatformApplicationHome scopedHome(home.Path().c_str());
    const char* id = TarvoVendorIdentifier();
    ASSERT_EQ(std::strlen(id), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_STREQ(TarvoDeviceIdentifier(), id);
    // Compares pointers, not text: repeated calls have to return the same buffer, so a caller may
    // keep the pointer.
    EXPECT_EQ(TarvoVendorIdentifier(), id);
}

TEST(LanguageCodes, LocalesAndTheLanguageTable)
{
    struct LocaleCase
    {
        const char* locale;
        const char* code;
    };
    // The encoding after the dot and the modifier after the at sign are dropped, and the
    // underscore becomes a hyphen. "C" and "POSIX" name no language, and "C.UTF-8" is the same
    // once cut; text that is no locale gives no code either.
    const LocaleCase locales[] = {
        {"pt_BR.UTF-8", "pt-BR"}, {"de", "de"}, {"sr_RS@latin", "sr-RS"}, {"C", ""}, {"POSIX", ""},
        {"C.UTF-8", ""},          {"", ""},     {"x;rm -rf", ""},
    };
    for (const LocaleCase& c : locales)
        EXPECT_EQ(LanguageCodeFromLocale(c.locale), c.code) << c.locale;

    struct LanguageCase
    {
        const char* code;
        int32_t value;
    };
    // For Chinese, script or region decides: HK and TW share the value of Hant, while CN and Hans
    // differ from each other. Null, empty and one-letter codes get the same answer as the unknown
    // "xx".
    const LanguageCase languages[] = {
        {"pt-BR", 28}, {"zh-Hant-TW", 41}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh-Hans", 40},
        {"zh-CN", 6},  {"hr", 31},         {"sr", 31},    {"iw", 17},    {"nb", 26},
        {"en-GB", 10}, {"xx", 42},         {"", 42},      {"e", 42},     {nullptr, 42},
    };
    for (const LanguageCase& c : languages)
        EXPECT_EQ(SystemLanguageFromCode(c.code), c.value) << (c.code ? c.code : "null");
    // $LANG as the game's language choice reads it: Catalan (5), English (10), Japanese (22).
    const LanguageCase lang[] = {{"ca_ES.UTF-8", 5}, {"en_GB", 10}, {"ja_JP.eucJP", 22}};
    for (const LanguageCase& c : lang)
        EXPECT_EQ(SystemLanguageFromCode(LanguageCodeFromLocale(c.code).c_str()), c.value) << c.code;
}

TEST(LanguageCodes, FallbackFontsReorderForKoreanAndChinese)
{
    // One entry more than the count, because the list ends with a null pointer: 18 names at 0 to
    // 17 and the null at 18.
    const char* list[kFallbackFontCount + 1];
    BuildFallbackFontList(nullptr, list);
    EXPECT_STREQ(list[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(list[17], ".LastResort");
    EXPECT_EQ(list[18], nullptr);
    // Each build starts from the default order, so the Korean result leaves no trace in the
    // Chinese one. Only the front changes: for Chinese the Korean font moves to index 3 and index
    // 4 continues with the other fonts.
    BuildFallbackFontList("ko-KR", list);
    EXPECT_STREQ(list[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(list[3], "Heiti SC");
    BuildFallbackFontList("zh-Hans", list);
    EXPECT_STREQ(list[0], "Heiti TC");
    EXPECT_STREQ(list[3], "Apple SD Gothic Neo");
    EXPECT_STREQ(list[4], ".Sukhumvit Set UI");
    EXPECT_NE(TarvoFallbackFontList()[17], nullptr);
}

// Rates above 60 are capped, 45 passes unchanged, and zero or a negative rate falls back to 30.
TEST(PlatformServicesTest, FrameRateTimeAndSettingsAnswers)
{
    EXPECT_EQ(PreferredFramesPerSecond(120), 60);
    EXPECT_EQ(PreferredFramesPerSecond(45), 45);
    EXPECT_EQ(PreferredFramesPerSecond(0), 30);
    EXPECT_EQ(PreferredFramesPerSecond(-1), 30);
    const double a = GetTimeSinceStartup();
    const double b = GetTimeSinceStartup();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(b, a);
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);
    EXPECT_FALSE(IsMousePresent());
    EXPECT_EQ(MainGyroIndex(), 0);
    // Without loaded player settings: their defaults.
    EXPECT_TRUE(UseOSAutorotation());
    EXPECT_EQ(GetAccelerometerFrequency(), 60);
    EXPECT_FALSE(DeferSystemGesturesOnEdge(1));
}

// Replaces the launcher for each test, so no browser starts and each accepted link is recorded
// instead.
class OpenURLTest : public ::testing::Test
{
  protected:
    // The launcher's lambda has no captures, so the record must be reachable without an object. A
    // static vector outlives each test, which is why SetUp clears it.
    static std::vector<std::string>& Started()
    {
        static std::vector<std::string> started;
        return started;
    }
    void SetUp() override
    {
        Started().clear();
        SetOpenURLLauncher(
            [](const char* program, const char* url)
            {
                Started().push_back(std::string(program) + " " + url);
                return true;
            });
    }
    void TearDown() override { SetOpenURLLauncher(nullptr); }
};

// The scheme is matched without regard to case. A space or line break is refused wherever it
// stands, and a leading hyphen is refused because the handler would take the text as an option.
TEST_F(OpenURLTest, OnlyHttpAndHttpsReachTheDesktopHandler)
{
    struct Case
    {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://x; rm -rf ~", false},
        {"http://x\n--help", false},
        {"-http://x", false},
        {"mailto:a@b", false},
        {nullptr, false},
    };
    ConsoleCapture console;
    for (const Case& c : cases)
        EXPECT_EQ(OpenURL(c.url), c.opened) << (c.url ? c.url : "null");
    // Only the first two rows may start a program; an assertion guards the indexing below.
    ASSERT_EQ(Started().size(), 2u);
    EXPECT_EQ(Started()[0], "xdg-open https://example.org/a?b=c");
    EXPECT_FALSE(console.Contains("passwd")); // the refused URL is not echoed
}

TEST(PlatformServicesTest, FileFlagsMapToTheNoBackupAttribute)
{
    TemporaryFolder folder;
    const std::string path = folder.Path("file");
    FILE* f = fopen(path.c_str(), "w");
    // Asserted before fclose, which must not be given a null pointer.
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(SetFileFlags(path.c_str(), 2, 2)); // no change asked
    EXPECT_TRUE(SetFileFlags(path.c_str(), 1, 1));
    EXPECT_TRUE(SetFileFlags(path.c_str(), 8, 0));
    EXPECT_FALSE(SetFileFlags(folder.Path("missing").c_str(), 1, 1));
}
} // namespace

namespace
{
// Needs the DejaVu Sans family on the machine running the tests. The two arguments after the name
// ask for bold and italic, and the name matches in any case.
TEST(SystemFonts, AFamilyMatchesItselfWithItsTraitsAndNothingElse)
{
    SystemFontInfo info;
    ASSERT_TRUE(FindSystemFont("DejaVu Sans", true, 0, &info));
    EXPECT_EQ(info.familyName, "DejaVu Sans");
    EXPECT_TRUE(info.bold);
    EXPECT_FALSE(info.italic);
    EXPECT_NE(std::string(info.filePath.c_str()).find("DejaVuSans-Bold"), std::string::npos) << info.filePath.c_str();
    EXPECT_FALSE(info.styleName.empty());

    ASSERT_TRUE(FindSystemFont("dejavu sans", false, 1, &info));
    EXPECT_TRUE(info.italic);
    EXPECT_FALSE(info.bold);

    // Another family's substitute is no match.
    EXPECT_FALSE(FindSystemFont("No Such Family 12345", false, 0, &info));
    // info still held the italic font from the call before, so a failed search has to clear it.
    EXPECT_TRUE(info.filePath.empty());
    EXPECT_FALSE(FindSystemFont("", false, 0, &info));
    EXPECT_FALSE(FindSystemFont(nullptr, false, 0, &info));
}

TEST(SystemFonts, PressureNeedsAStylusCapableModel)
{
    EXPECT_FALSE(IsTouchPressureSupported());
    SetDeviceModel("iPad6,7");
    EXPECT_TRUE(IsTouchPressureSupported());
    // Back to the host's model. Multiple touch is available there too, unlike pressure.
    SetDeviceModel(nullptr);
    EXPECT_TRUE(IsMultipleTouchEnabled());
}
} // namespace

namespace
{
// Runs in the child process of the death test, so redirecting the descriptor does not affect the
// test program itself.
void TerminateWithException()
{
    dup2(2, 1); // the console goes to stdout; the death test reads stderr
    InstallUncaughtExceptionHandler();
    try
    {
        throw std::runtime_error("the reason");
    }
    catch (...)
    {
        // Called inside the catch block, while the exception is still current, so the handler can
        // read its type and text.
        std::terminate();
    }
}

TEST(UncaughtExceptionDeathTest, TheHandlerLogsTheExceptionThenEndsTheProcess)
{
    // The pattern leaves room around runtime_error because the logged type name may carry
    // additional characters. The second check accepts any output and only requires that the
    // process dies.
    EXPECT_DEATH(TerminateWithException(), "Uncaught exception: .*runtime_error.*: the reason");
    EXPECT_DEATH(AbortAfterUnhandledException(), "");
}
} // namespace
