/*
 * Exercises the path from a host's command line to the values a run uses: ParseHostOptions fills
 * HostOptions or an error text, then ResolveHostPlatformSettings joins those options with the
 * TARVO_ environment variables into PlatformSettings. Other cases drive a TimeManager from the
 * fixed frame clock, turn a frame rate into a display link interval, and cut control and replay
 * text into commands. Several cases change state of the whole process, namely environment
 * variables, the source behind DateTime::get_Now and the shell's DPI override. They put it back
 * before they end, because later cases in the same process read it too.
 */
#include "Classes/App/AppController.h"
#include "Classes/Host/ControlLines.h"
#include "Classes/Host/FixedFrameClock.h"
#include "Classes/Host/HostOptions.h"
#include "Classes/Host/LinuxHost.h"
#include "Classes/Shell/DeviceInfo.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One command line and its expected outcome. When ok is false only the error is compared, so the
// values in data, frames and engine count for nothing in those rows.
struct OptionCase
{
    // Includes the program name as the first word, which a successful parse also keeps as the
    // first engine argument.
    std::vector<const char*> argv;
    bool ok;
    const char* data;
    // -1 is what a command line without --frames leaves; 0 is a real request and stays distinct
    // from it.
    int64_t frames;
    std::vector<const char*> engine;
    // Only the start of the expected message, so a row may leave out the tail, as the one with the
    // overflowing frame number does.
    const char* error;
};

TEST(HostOptions, ParsesHostOptionsAndPassesEngineSwitchesOn)
{
    // The -BATCHMODE row shows that switch names match whatever their case and are passed on as
    // typed. Values are stricter: "Full" is accepted for -stackTraceLogType while "none" is
    // refused.
    const OptionCase cases[] = {
        {{"p"}, true, "", -1, {"p"}, ""},
        {{"p", "--data", "/d", "--frames", "12", "-batchmode"}, true, "/d", 12, {"p", "-batchmode"}, ""},
        {{"p", "-stackTraceLogType", "Full", "--frames", "0"}, true, "", 0, {"p", "-stackTraceLogType", "Full"}, ""},
        {{"p", "-BATCHMODE", "-force-gfx-jobs", "-debugallocator", "2"},
         true,
         "",
         -1,
         {"p", "-BATCHMODE", "-force-gfx-jobs", "-debugallocator", "2"},
         ""},
        {{"p", "--frames", "-3"}, false, "", -1, {}, "--frames needs a whole number, not '-3'"},
        {{"p", "--frames", "12x"}, false, "", -1, {}, "--frames needs a whole number, not '12x'"},
        {{"p", "--frames", "99999999999999999999"}, false, "", -1, {}, "--frames needs a whole number"},
        {{"p", "--frames-every", "0"}, false, "", -1, {}, "--frames-every needs a whole number above 0, not '0'"},
        // A frame list: whole numbers above 0, each above the one before; never beside --frames-every.
        {{"p", "--frames-at", "0,4"}, false, "", -1, {}, "--frames-at needs ascending whole numbers above 0"},
        {{"p", "--frames-at", "4,4"}, false, "", -1, {}, "--frames-at needs ascending whole numbers above 0"},
        {{"p", "--frames-at", "5,3"}, false, "", -1, {}, "--frames-at needs ascending whole numbers above 0"},
        {{"p", "--frames-at", "1,,3"}, false, "", -1, {}, "--frames-at needs ascending whole numbers above 0"},
        {{"p", "--frames-at", "1,3,"}, false, "", -1, {}, "--frames-at needs ascending whole numbers above 0"},
        {{"p", "--frames-at", "2,-3"}, false, "", -1, {}, "--frames-at needs ascending whole numbers above 0"},
        {{"p", "--frames-at", "2", "--frames-every", "1"}, false, "", -1, {}, "--frames-at and --frames-every"},
        {{"p", "--data"}, false, "", -1, {}, "option '--data' needs a value"},
        {{"p", "--data", ""}, false, "", -1, {}, "option '--data' needs a value"},
        {{"p", "--frame-digests"}, false, "", -1, {}, "option '--frame-digests' needs a value"},
        {{"p", "--frame-digests", ""}, false, "", -1, {}, "option '--frame-digests' needs a value"},
        {{"p", "--bundle", "x"}, false, "", -1, {}, "unknown option '--bundle'"},
        // Every word is the host's or a known engine switch's: a typo is a usage error, not a
        // switch the engine silently ignores while the player runs on.
        {{"p", "-bogus"}, false, "", -1, {}, "unknown engine switch '-bogus'"},
        {{"p", "bogus"}, false, "", -1, {}, "unexpected argument 'bogus'"},
        {{"p", "-"}, false, "", -1, {}, "unexpected argument '-'"},
        {{"p", "-batchmode", "5"}, false, "", -1, {}, "unexpected argument '5'"},
        {{"p", "-stackTraceLogType"}, false, "", -1, {}, "engine switch '-stackTraceLogType' needs a value"},
        {{"p", "-stackTraceLogType", "none"},
         false,
         "",
         -1,
         {},
         "engine switch '-stackTraceLogType' cannot use 'none'"},
        {{"p", "-debugallocator", "7"}, false, "", -1, {}, "engine switch '-debugallocator' cannot use '7'"},
    };
    for (const OptionCase& c : cases)
    {
        HostOptions options;
        std::string error;
        // The vector has no null pointer after its last word, unlike the argv of main, so the
        // count is the parser's only bound.
        const bool ok = ParseHostOptions(static_cast<int>(c.argv.size()), c.argv.data(), options, error);
        ASSERT_EQ(ok, c.ok) << c.argv.back() << ": " << error;
        if (!ok)
        {
            // rfind with position 0 can match only at the very start, which makes this a "starts
            // with" test. A message that merely contains the text further on gives npos and fails.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            continue;
        }
        EXPECT_EQ(options.dataFolder, c.data);
        EXPECT_EQ(options.frames, c.frames);
        // Must hold before the loop below, which indexes both lists with the same i; a shorter
        // result would be read past its end.
        ASSERT_EQ(options.engineArguments.size(), c.engine.size());
        for (size_t i = 0; i < c.engine.size(); ++i)
            EXPECT_STREQ(options.engineArguments[i], c.engine[i]);
    }
    // One object takes the next three parses in turn, so the checks also show whether a parse
    // leaves anything over from the one before.
    HostOptions options;
    std::string error;
    // A lone "-" is refused as an argument of its own in the table above, but here it is the value
    // of --control and is kept as it stands.
    const char* all[] = {"p", "--help", "--screenshot", "s.png", "--touches", "t.txt", "--control", "-"};
    ASSERT_TRUE(ParseHostOptions(8, all, options, error));
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.screenshotFile, "s.png");
    EXPECT_EQ(options.touchesFile, "t.txt");
    EXPECT_EQ(options.controlPath, "-");

    const char* more[] = {
        "p", "-h", "--version", "--frames-out", "frames", "--frames-every", "10", "--frame-stats", "stats.txt"};
    ASSERT_TRUE(ParseHostOptions(9, more, options, error)) << error;
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
    EXPECT_EQ(options.framesOutFolder, "frames");
    EXPECT_EQ(options.framesEvery, 10);
    EXPECT_EQ(options.frameStatsFile, "stats.txt");
    EXPECT_TRUE(options.framesAt.empty());

    const char* listed[] = {"p", "--frames-out", "frames", "--frames-at", "1,7,1200", "--frame-digests", "d.txt"};
    ASSERT_TRUE(ParseHostOptions(7, listed, options, error)) << error;
    EXPECT_EQ(options.framesAt, (std::vector<int64_t>{1, 7, 1200}));
    // The parse before this one set framesEvery to 10. Finding 1 again shows that each parse
    // starts from the defaults and does not add to what the object already held.
    EXPECT_EQ(options.framesEvery, 1);
    EXPECT_EQ(options.frameDigestsFile, "d.txt");
}

TEST(HostOptions, EveryEngineSwitchTheUsageNamesIsKnown)
{
    // Compares two places that must agree: the switch lookup and the help text. The names are
    // listed by hand, so a new switch is covered only once it is added here.
    const std::string usage = GetHostUsageText();
    for (const char* name :
         {"batchmode", "force-gfx-direct", "force-gfx-mt", "force-gfx-st", "force-gfx-jobs", "force-clamped",
          "force-desktop-glcontext", "no-extensions", "stackTraceLogType", "debugallocator", "verbose"})
    {
        // The lookup takes the name without its dash, while the usage text is searched for the
        // name with it.
        EXPECT_NE(FindEngineSwitch(name), nullptr) << name;
        EXPECT_NE(usage.find(std::string("-") + name), std::string::npos) << name;
    }
    EXPECT_EQ(FindEngineSwitch("nonsense"), nullptr);
}

TEST(HostOptions, PlatformSettingOptionsAreCheckedAndWinOverTheEnvironment)
{
    HostOptions options;
    std::string error;
    const char* good[] = {"p",      "--screen-size",      "320x240", "--screen-scale", "2", "--extra-displays",
                          "100x50", "--fixed-frame-time", "1/30"};
    ASSERT_TRUE(ParseHostOptions(9, good, options, error)) << error;
    // Set after the parse and before the resolve, so both sources disagree at the moment they are
    // joined: 1000 against the option's 320, and 0.5 against 1/30.
    setenv("TARVO_SCREEN_SIZE", "1000x1000", 1);
    setenv("TARVO_FIXED_FRAME_TIME", "0.5", 1);
    PlatformSettings settings;
    ASSERT_TRUE(ResolveHostPlatformSettings(options, settings, error)) << error;
    EXPECT_EQ(settings.screen.width, 320);
    EXPECT_EQ(settings.screenScale, 2.0f);
    EXPECT_EQ(settings.extraDisplayCount, 1);
    // The option was given as the fraction "1/30", the environment's value as a decimal; both
    // forms are accepted for a frame time.
    EXPECT_DOUBLE_EQ(settings.fixedFrameTime, 1.0 / 30.0);

    // Default options mean nothing was given on the command line. The same settings object is
    // filled again, so the 320 from the first resolve has to give way to 1000.
    HostOptions none;
    ASSERT_TRUE(ResolveHostPlatformSettings(none, settings, error));
    EXPECT_EQ(settings.screen.width, 1000) << "without the option the environment's setting holds";
    EXPECT_DOUBLE_EQ(settings.fixedFrameTime, 0.5);
    setenv("TARVO_SCREEN_SIZE", "huge", 1);
    // A malformed variable is found here, at the resolve, whereas a malformed option already fails
    // in ParseHostOptions. The message names the variable so the user knows which source to
    // correct.
    EXPECT_FALSE(ResolveHostPlatformSettings(none, settings, error));
    EXPECT_NE(error.find("TARVO_SCREEN_SIZE"), std::string::npos) << error;
    // The environment outlives the test, and "huge" would make a later resolve without
    // --screen-size fail.
    unsetenv("TARVO_SCREEN_SIZE");
    unsetenv("TARVO_FIXED_FRAME_TIME");

    for (const char* option : {"--screen-size", "--screen-scale", "--extra-displays", "--fixed-frame-time"})
    {
        // One text that all four options refuse, so the loop needs no table of bad values. The
        // message has to quote it whole, trailing comma included.
        const char* bad[] = {"p", option, "0x0,"};
        EXPECT_FALSE(ParseHostOptions(3, bad, options, error)) << option;
        EXPECT_EQ(error, std::string("option '") + option + "' cannot use '0x0,'");
    }
}

// The screen's DPI: the option over the environment, handed to the shell's override, which the
// screen reports where the model gives none. A phone's screen (640 x 1136 pixels) at 326 DPI is
// about 4 inches across, under the device settings' 7-inch bound for a small screen.
TEST(HostOptions, ScreenDpiOptionSetsTheShellsOverrideSoAPhoneSizeCountsAsSmall)
{
    HostOptions options;
    std::string error;
    const char* phone[] = {"p", "--screen-size", "640x1136", "--screen-dpi", "326"};
    ASSERT_TRUE(ParseHostOptions(5, phone, options, error)) << error;
    setenv("TARVO_SCREEN_DPI", "96", 1);
    PlatformSettings settings;
    ASSERT_TRUE(ResolveHostPlatformSettings(options, settings, error)) << error;
    EXPECT_FLOAT_EQ(settings.screenDpi, 326.0f);
    // With no device model set, the screen has no DPI from a model, and GetDPI has to answer with
    // the override applied next.
    SetDeviceModel(nullptr);
    ApplyHostShellSettings(settings);
    ShellScreen screen;
    EXPECT_FLOAT_EQ(screen.GetDPI(), 326.0f);
    // 640 / 326 is about 1.96 inches and 1136 / 326 about 3.48, which gives a diagonal of about
    // 4.0.
    const float w = float(settings.screen.width) / screen.GetDPI(), h = float(settings.screen.height) / screen.GetDPI();
    EXPECT_LT(std::sqrt(w * w + h * h), 7.001f);
    // Without the option the environment's value; a malformed one is refused with its name.
    ASSERT_TRUE(ResolveHostPlatformSettings(HostOptions(), settings, error)) << error;
    EXPECT_FLOAT_EQ(settings.screenDpi, 96.0f);
    setenv("TARVO_SCREEN_DPI", "-3", 1);
    EXPECT_FALSE(ResolveHostPlatformSettings(HostOptions(), settings, error));
    EXPECT_NE(error.find("TARVO_SCREEN_DPI"), std::string::npos) << error;
    unsetenv("TARVO_SCREEN_DPI");
    // The first two are numbers outside the accepted range, the third is no number at all; all get
    // the same message.
    for (const char* bad : {"0.5", "5000", "many"})
    {
        const char* args[] = {"p", "--screen-dpi", bad};
        EXPECT_FALSE(ParseHostOptions(3, args, options, error)) << bad;
        EXPECT_EQ(error, std::string("option '--screen-dpi' cannot use '") + bad + "'");
    }
    // No DPI: unknown again, so nothing counts as small.
    ApplyHostShellSettings(PlatformSettings());
    // The screen was made before this second apply and still reports the change, so it reads the
    // override on each call and keeps no copy. Applying default settings also clears the 326 for
    // later tests.
    EXPECT_FLOAT_EQ(screen.GetDPI(), 0.0f);
}

TEST(FixedFrameClock, TheTimeManagerAndTheLocalTimeReadFramesTimesTheStep)
{
    auto* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    {
        // The inner block ends the ScopedManager's life before DestroySingleObject runs, so the
        // manager is not destroyed while this scope still has it installed.
        const ScopedManager installed(kTimeManager, time);
        InstallFixedFrameClock(1.0 / 30.0);
        // No frame has been advanced yet, so the local time has to be the start itself, to the
        // tick.
        EXPECT_EQ(System::DateTime::get_Now().get_Ticks(), FixedClockStart().get_Ticks());
        for (int frame = 0; frame < 45; ++frame)
        {
            // The clock moves first because Update reads it; the other way round each frame would
            // see the time of the frame before. 45 steps of 1/30 s make the 1.5 s checked below.
            AdvanceFixedFrameClock();
            time->Update();
        }
        EXPECT_DOUBLE_EQ(time->GetRealtimeSinceStartup(), 1.5);
        EXPECT_DOUBLE_EQ(time->GetUnscaledTime(), 1.5);
        EXPECT_EQ(time->GetFrameCount(), 45);
        // Whatever the machine's clock and time zone: 03:00:01.5 on the fixed day.
        const System::DateTime now = System::DateTime::get_Now();
        // 1.5 seconds in whole ticks. Multiplying before dividing keeps the sum in integers, so
        // the comparison is exact.
        EXPECT_EQ(now.get_Ticks() - FixedClockStart().get_Ticks(), 15 * System::DateTime::kTicksPerSecond / 10);
        EXPECT_EQ(now.get_Kind(), System::DateTimeKind::Local);
        EXPECT_EQ(now.get_Hour(), 3);
        EXPECT_EQ(now.get_Second(), 1);
        // Takes the fixed clock away from DateTime::get_Now, which would otherwise go on returning
        // this test's time to whatever runs next.
        System::SetDateTimeNowSource(nullptr);
    }
    DestroySingleObject(time);
}

TEST(FixedFrameClock, FramesAfterAStartOrALoadKeepToTheStep)
{
    // The first frame after a start or a load does not advance; every later one, the second
    // (nominal) included, advances by exactly the fixed step.
    for (const double step : {1.0 / 60.0, 1.0 / 30.0, 0.05})
    {
        auto* time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        {
            const ScopedManager installed(kTimeManager, time);
            InstallFixedFrameClock(step);
            // The delta time is already the step right after the install, before the first Update.
            EXPECT_FLOAT_EQ(time->GetDeltaTime(), static_cast<float>(step)) << step;
            // Runs frames and expects frame k at firstTime + k * step, so the first frame of each
            // run must stand still at firstTime.
            const auto runFrames = [&](int frames, double firstTime)
            {
                for (int frame = 0; frame < frames; ++frame)
                {
                    AdvanceFixedFrameClock();
                    time->Update();
                    EXPECT_NEAR(time->GetCurTime(), firstTime + step * frame, 1e-9) << step << " frame " << frame;
                    // Holds for the standing first frame too: it reports a full step as its delta
                    // although the current time does not move.
                    EXPECT_NEAR(time->GetDeltaTime(), step, 1e-6) << step << " frame " << frame;
                }
            };
            runFrames(5, 0.0);
            // A finished load: one frame held, then the step again from where the clock stood.
            time->OnLevelLoaded();
            // The first run ended at 4 steps, and the load holds one frame there. With a step of
            // 0.05 these four frames read 0.20, 0.25, 0.30 and 0.35.
            runFrames(4, 4.0 * step);
            // Four frames ran since the load but the first was held, so only 3 steps have passed.
            EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 3.0 * step, 1e-9) << step;
            System::SetDateTimeNowSource(nullptr);
        }
        DestroySingleObject(time);
    }
}

TEST(FixedFrameClock, AStepAboveTheMaximumDeltaTimeAdvancesByTheMaximumInEveryFrame)
{
    // Every frame that advances, the nominal ones after a start or a load included, moves by the
    // maximum allowed delta time: no frame's delta time exceeds it.
    struct Case
    {
        double step;
        float maximum; // 0: the default
    };
    for (const Case c : {Case{0.5, 0.0f}, Case{1.0, 0.0f}, Case{0.1, 0.05f}})
    {
        auto* time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        {
            const ScopedManager installed(kTimeManager, time);
            // Has to come before the clock is installed, because the delta time checked right
            // after the install is already cut to the maximum.
            if (c.maximum > 0.0f)
                time->SetMaximumDeltaTime(c.maximum);
            // Read back from the manager, so the rows that keep the default need no number of
            // their own.
            const double maximum = time->GetMaximumDeltaTime();
            // A step at or below the maximum would never be cut, and the row would prove nothing.
            ASSERT_LT(maximum, c.step);
            InstallFixedFrameClock(c.step);
            EXPECT_FLOAT_EQ(time->GetDeltaTime(), static_cast<float>(maximum)) << c.step;
            const auto runFrames = [&](int frames, double firstTime)
            {
                for (int frame = 0; frame < frames; ++frame)
                {
                    AdvanceFixedFrameClock();
                    time->Update();
                    // For a step of 0.1 and a maximum of 0.05 the first four frames read 0, 0.05,
                    // 0.10 and 0.15, though the clock itself moves 0.1 each time.
                    EXPECT_NEAR(time->GetCurTime(), firstTime + maximum * frame, 1e-6) << c.step << " frame " << frame;
                    EXPECT_NEAR(time->GetDeltaTime(), maximum, 1e-6) << c.step << " frame " << frame;
                }
            };
            runFrames(4, 0.0);
            time->OnLevelLoaded();
            runFrames(3, 3.0 * maximum);
            System::SetDateTimeNowSource(nullptr);
        }
        DestroySingleObject(time);
    }
}

TEST(HostOptions, FrameIntervalFollowsTheTargetFrameRate)
{
    // The rows follow 60 / fps rounded down and never below 1: 29 gives 2, 59 gives 1, and 120,
    // which would give 0, also gives 1. Zero and negative rates mean every refresh.
    const std::pair<int, int> cases[] = {{-1, 1}, {0, 1},  {60, 1}, {120, 1}, {59, 1}, {30, 2},
                                         {29, 2}, {20, 3}, {15, 4}, {1, 60},  {-60, 1}};
    for (auto [fps, interval] : cases)
    {
        CADisplayLink link(nullptr, nullptr);
        // Goes through a real link and reads the interval back, so the test covers the value the
        // link ends up with, not just the number computed for it.
        link.SetFrameInterval(TarvoAppController::FrameIntervalForFramesPerSecond(fps));
        EXPECT_EQ(link.FrameInterval(), interval) << fps;
    }
}

TEST(ControlLines, SplitsCommandAndArgumentsAndSkipsBlankAndCommentLines)
{
    ControlLine line;
    // Blanks at both ends and a carriage return are cut off. Only the first word is split from the
    // rest; the arguments stay one string for the command to take apart.
    ASSERT_TRUE(ParseControlLine("  touch 1 began 10 20 \r", line));
    EXPECT_EQ(line.command, "touch");
    EXPECT_EQ(line.arguments, "1 began 10 20");
    ASSERT_TRUE(ParseControlLine("quit", line));
    EXPECT_EQ(line.command, "quit");
    // The same line object still held the touch arguments, so a command without any must empty the
    // field.
    EXPECT_EQ(line.arguments, "");
    EXPECT_FALSE(ParseControlLine("   \t", line));
    EXPECT_FALSE(ParseControlLine("# resign", line));
}

TEST(ControlLines, StreamBufferCutsLinesAcrossReadsAndDropsOverlongLines)
{
    ControlLineBuffer buffer;
    std::vector<std::string> lines;
    buffer.Append("res", 3, lines);
    EXPECT_TRUE(lines.empty());
    // The newline completes "resign" from two reads, and "act" stays in the buffer until "ivate"
    // arrives with its own newline.
    buffer.Append("ign\nact", 7, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "resign");
    const std::string overlong(kMaxControlLineLength + 10, 'x');
    buffer.Append("ivate\n", 6, lines);
    buffer.Append(overlong.data(), overlong.size(), lines);
    // The leading newline ends the overlong line. The whole of that line is dropped and counted
    // once, and reading picks up cleanly with "lowmem".
    buffer.Append("\nlowmem\nquit", 12, lines);
    // "quit" has no newline after it; Finish hands over such a last line when the stream ends.
    buffer.Finish(lines);
    const std::vector<std::string> expected = {"resign", "activate", "lowmem", "quit"};
    // Append and Finish add to the vector and do not clear it, so "resign" from the earlier read
    // is still first.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(buffer.DroppedLineCount(), 1u);
    // Exactly the limit is kept.
    const std::string longest(kMaxControlLineLength, 'y');
    lines.clear();
    buffer.Append(longest.data(), longest.size(), lines);
    buffer.Append("\n", 1, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), kMaxControlLineLength);
}

TEST(ControlLines, ReplayTextNeedsTicksInOrderAndACommand)
{
    std::vector<ReplayEvent> events;
    std::string error;
    // Comments and empty lines make no event. Two events may share tick 40: ticks may repeat but
    // not go back.
    ASSERT_TRUE(ParseReplayText("# lifecycle\n10 resign\n\n40 activate\n40 touch 0 began 5 5\n", events, error))
        << error;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].tick, 10u);
    EXPECT_EQ(events[2].line.command, "touch");
    EXPECT_EQ(events[2].line.arguments, "0 began 5 5");

    const std::pair<const char*, const char*> bad[] = {
        {"10 resign\n5 activate\n", "line 2 goes back to tick 5"},
        {"resign\n", "line 1 does not start with a tick number"},
        {"-1 resign\n", "line 1 does not start with a tick number"},
        {"1x resign\n", "line 1 does not start with a tick number"},
        {"99999999999999999999999 resign\n", "line 1 does not start with a tick number"},
        {"\n\n7\n", "line 3 has no command"},
    };
    for (auto [text, message] : bad)
    {
        EXPECT_FALSE(ParseReplayText(text, events, error)) << text;
        EXPECT_EQ(error, message);
    }
    EXPECT_FALSE(LoadReplayFile("/nonexistent/replay.txt", events, error));
    EXPECT_EQ(error, "cannot open '/nonexistent/replay.txt'");
}

} // namespace

TEST(HostOptions, ParticleSeedOptionWinsOverTheEnvironment)
{
    HostOptions options;
    std::string error;
    const char* good[] = {"p", "--particle-seed", "77"};
    ASSERT_TRUE(ParseHostOptions(3, good, options, error)) << error;
    // The option must give 77 while the variable holds 5; with default options the same variable
    // then gives 5.
    setenv("TARVO_PARTICLE_SEED", "5", 1);
    PlatformSettings settings;
    ASSERT_TRUE(ResolveHostPlatformSettings(options, settings, error)) << error;
    EXPECT_EQ(settings.particleSeed, 77);
    HostOptions none;
    ASSERT_TRUE(ResolveHostPlatformSettings(none, settings, error)) << error;
    EXPECT_EQ(settings.particleSeed, 5);
    unsetenv("TARVO_PARTICLE_SEED");
    const char* bad[] = {"p", "--particle-seed", "-3"};
    EXPECT_FALSE(ParseHostOptions(3, bad, options, error));
    EXPECT_NE(error.find("--particle-seed"), std::string::npos) << error;
}

TEST(HostOptions, NetBindOptionSharesTheSettingsParser)
{
    HostOptions options;
    std::string error;
    const char* good[] = {"p", "--net-bind", "127.0.0.3"};
    ASSERT_TRUE(ParseHostOptions(3, good, options, error)) << error;
    PlatformSettings settings;
    ASSERT_TRUE(ResolveHostPlatformSettings(options, settings, error)) << error;
    EXPECT_EQ(settings.netBind, "127.0.0.3");
    // 256 is one above the largest value a part of an IPv4 address can have, so the option is
    // already refused at the parse.
    const char* bad[] = {"p", "--net-bind", "127.0.0.256"};
    EXPECT_FALSE(ParseHostOptions(3, bad, options, error));
    EXPECT_NE(error.find("--net-bind"), std::string::npos) << error;
}

TEST(HostOptions, WebAuthoritiesOptionWinsOverTheEnvironment)
{
    HostOptions options;
    std::string error;
    const char* given[] = {"p", "--web-ca-file", "/tmp/option.pem"};
    ASSERT_TRUE(ParseHostOptions(3, given, options, error)) << error;
    // The test creates neither of the two files; only the path text is carried through and
    // compared.
    setenv("TARVO_WEB_CA_FILE", "/tmp/environment.pem", 1);
    PlatformSettings settings;
    ASSERT_TRUE(ResolveHostPlatformSettings(options, settings, error)) << error;
    EXPECT_EQ(settings.webCaFile, "/tmp/option.pem");
    HostOptions none;
    ASSERT_TRUE(ResolveHostPlatformSettings(none, settings, error)) << error;
    EXPECT_EQ(settings.webCaFile, "/tmp/environment.pem");
    unsetenv("TARVO_WEB_CA_FILE");
    // The settings still hold the environment's path from the resolve before. The empty result
    // shows that a resolve starts afresh and does not keep old values.
    ASSERT_TRUE(ResolveHostPlatformSettings(none, settings, error)) << error;
    EXPECT_EQ(settings.webCaFile, "") << "the system's store by default";
}

TEST(HostOptions, OnOffSwitchOptionsWinOverTheEnvironment)
{
    const struct
    {
        const char* option;
        const char* environment;
        // A pointer to member lets the one loop read whichever bool belongs to the row's option.
        bool PlatformSettings::*field;
    } switches[] = {{"--deferred-shading", "TARVO_DEFERRED_SHADING", &PlatformSettings::deferredShading},
                    {"--compute-shaders", "TARVO_COMPUTE_SHADERS", &PlatformSettings::computeShaders}};
    for (const auto& sw : switches)
    {
        HostOptions options;
        std::string error;
        const char* on[] = {"p", sw.option, "on"};
        ASSERT_TRUE(ParseHostOptions(3, on, options, error)) << error;
        // The opposite of the option's "on", so the two checks below must differ: true with the
        // option, false without it.
        setenv(sw.environment, "off", 1);
        PlatformSettings settings;
        ASSERT_TRUE(ResolveHostPlatformSettings(options, settings, error)) << error;
        EXPECT_TRUE(settings.*sw.field) << sw.option;
        HostOptions none;
        ASSERT_TRUE(ResolveHostPlatformSettings(none, settings, error)) << error;
        EXPECT_FALSE(settings.*sw.field) << sw.option;
        unsetenv(sw.environment);
        // Only the words on and off are used for these options; "yes" is refused with the option's
        // name in the message.
        const char* bad[] = {"p", sw.option, "yes"};
        EXPECT_FALSE(ParseHostOptions(3, bad, options, error));
        EXPECT_NE(error.find(sw.option), std::string::npos) << error;
    }
}

TEST(HostOptions, OnlyATouchReplayAtAFixedFrameTimeFixesTheRandomSeed)
{
    struct Case
    {
        const char* touches;
        double fixedFrameTime;
        // -1 stands for no seed given, and a fixed run then uses 0. The row with 4000000000 is
        // above the range of a signed 32-bit number but still fits the uint32_t seed unchanged.
        int64_t particleSeed;
        bool fixed;
        uint32_t seed;
    };
    const Case cases[] = {
        {"run.touches", 1.0 / 60.0, -1, true, 0u},
        {"run.touches", 1.0 / 60.0, 4000000000, true, 4000000000u},
        {"run.touches", 0.0, 9, false, 0u},
        {"", 1.0 / 60.0, 9, false, 0u},
    };
    for (const Case& c : cases)
    {
        HostOptions options;
        // Filled in directly, without a parse, so each row controls just the three inputs the
        // decision rests on.
        options.touchesFile = c.touches;
        PlatformSettings settings;
        settings.fixedFrameTime = c.fixedFrameTime;
        settings.particleSeed = c.particleSeed;
        // A value that no row expects as a result, so a seed written by mistake in a run that is
        // not fixed would show.
        uint32_t seed = 12345u;
        EXPECT_EQ(GetReplayRandomSeed(options, settings, seed), c.fixed) << c.touches << " " << c.fixedFrameTime;
        EXPECT_EQ(seed, c.fixed ? c.seed : 12345u) << "an unfixed run leaves the seed alone";
    }
}
