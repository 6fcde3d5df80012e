// The interpolator over frames of a clock the test moves: each case is a set-up and what each
// update answers (its result, the fraction and the flags it set).
#include "Game/VisualScripting/Runtime/Interpolator.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <cstdio>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::Interpolator;
using Strings = std::vector<std::string>;

// "1 0.25 interp": the update's result, the fraction and the flags set ("-" for none).
std::string Step(Interpolator& i)
{
    // The fraction starts at -1, a value no case expects, so an update that left it unwritten
    // would show in the text. Idle rows such as "0 1 -" therefore prove that Update writes the
    // fraction even when it returns false.
    float fraction = -1.0f;
    const bool ok = i.Update(fraction);
    char text[32];
    // %g drops trailing zeros, so 1.0 reads as "1". The quarter steps and their eased values are
    // exact in binary and fit in six digits, which lets the tests compare whole strings without a
    // tolerance.
    std::snprintf(text, sizeof text, "%d %g", ok ? 1 : 0, double(fraction));
    std::string flags;
    for (auto [set, name] : {std::pair{i.Started, "start"}, std::pair{i.Stopped, "stop"},
                             std::pair{i.Interpolating, "interp"}, std::pair{i.Finished, "finish"}})
        if (set)
            flags += (flags.empty() ? "" : "+") + std::string(name);
    // Two flags set in one update would read as "start+interp", in the fixed order of the list
    // above, so a flag left over from an earlier call fails the comparison.
    return std::string(text) + " " + (flags.empty() ? "-" : flags);
}

// The clock moves before each update, including the first, yet the first update after Setup still
// shows 0 for a pass that has a length: the run counts from its first update, not from Setup.
Strings Steps(Interpolator& i, FrameClock& clock, int n, double delta = 0.25)
{
    Strings seen;
    for (int k = 0; k < n; ++k)
    {
        clock.Step(delta);
        seen.push_back(Step(i));
    }
    return seen;
}

class InterpolatorTest : public GameFixture
{
  protected:
    // One clock serves a whole test and is not set back between cases, so each later case begins
    // at a later time and must not depend on the clock reading zero.
    FrameClock clock;
};

TEST_F(InterpolatorTest, PassesLoopsPausesAndEasingFrameByFrame)
{
    struct Case
    {
        const char* name;
        int32_t loopType;
        bool smooth;
        int32_t loopCount;
        float duration, loopDelay;
        Strings expected;
    };
    // A ping-pong count of 2 is one way out and one back, so it rests at 0 rather than 1. The 0.5
    // pause spans two 0.25 updates, the first still showing the 1 of the ended pass and the second
    // the 0 of the next. Easing follows 3t²-2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    const Case cases[] = {
        {"None makes one pass whatever the count",
         Interpolator::kNone,
         false,
         5,
         1.0f,
         0.0f,
         {"1 0 interp", "1 0.25 interp", "1 0.5 interp", "1 0.75 interp", "1 1 finish", "0 1 -", "0 1 -"}},
        {"a pass of no length ends at once",
         Interpolator::kNone,
         false,
         1,
         0.0f,
         0.0f,
         {"1 1 finish", "0 1 -", "0 1 -"}},
        {"a loop count of 0 runs nothing", Interpolator::kRepeat, false, 0, 1.0f, 0.0f, {"0 0 -", "0 0 -"}},
        {"ping-pong goes out and back",
         Interpolator::kPingPong,
         false,
         2,
         1.0f,
         0.0f,
         {"1 0 interp", "1 0.25 interp", "1 0.5 interp", "1 0.75 interp", "1 1 interp", "1 0.75 interp", "1 0.5 interp",
          "1 0.25 interp", "1 0 finish", "0 0 -"}},
        {"a pause between passes runs without flags",
         Interpolator::kRepeat,
         false,
         2,
         1.0f,
         0.5f,
         {"1 0 interp", "1 0.25 interp", "1 0.5 interp", "1 0.75 interp", "1 1 -", "1 0 -", "1 0 interp",
          "1 0.25 interp", "1 0.5 interp", "1 0.75 interp", "1 1 finish", "0 1 -"}},
        {"smoothing eases the fraction",
         Interpolator::kNone,
         true,
         1,
         1.0f,
         0.0f,
         {"1 0 interp", "1 0.15625 interp", "1 0.5 interp", "1 0.84375 interp", "1 1 finish"}},
    };
    for (const Case& c : cases)
    {
        qv::Ref<Interpolator> i = qv::New<Interpolator>();
        i->Setup(c.loopType, c.smooth, c.loopCount, c.duration, c.loopDelay);
        // Setup alone raises Started, even for a loop count of 0. The first update clears it
        // again, which is why no expected string contains "start".
        EXPECT_TRUE(i->Started && !i->Stopped && !i->Interpolating && !i->Finished) << c.name;
        EXPECT_EQ(Steps(*i, clock, int(c.expected.size())), c.expected) << c.name;
    }
}

TEST_F(InterpolatorTest, RepeatingForEverNeverFinishesAndWrapsEachSecond)
{
    qv::Ref<Interpolator> i = qv::New<Interpolator>();
    i->Setup(Interpolator::kRepeat, false, -1, 1.0f, 0.0f);
    // The first update shows 0 and the other 39 cover nine whole passes and three quarters of a
    // tenth, enough to catch an early finish or a drifting wrap.
    const Strings seen = Steps(*i, clock, 40);
    for (size_t k = 0; k < seen.size(); ++k)
    {
        // After the first pass each pass shows 0.25, 0.5, 0.75 and 1 (the wrap comes after 1).
        const double fraction = k == 0 ? 0.0 : 0.25 * double((k - 1) % 4 + 1);
        char expected[32];
        std::snprintf(expected, sizeof expected, "1 %g interp", fraction);
        EXPECT_EQ(seen[k], expected) << "update " << k + 1;
    }
}

TEST_F(InterpolatorTest, StopAndResumeSetTheirFlagsAndResumeNeedsTimeLeft)
{
    qv::Ref<Interpolator> i = qv::New<Interpolator>();
    i->Setup(Interpolator::kNone, false, 1, 1.0f, 0.0f);
    Steps(*i, clock, 2);
    i->Stop();
    EXPECT_TRUE(i->Stopped && !i->Started && !i->Interpolating && !i->Finished);
    // The clock moves on here, but the stopped update and the first one after Resume both show
    // 0.5, so time spent stopped does not advance the run.
    EXPECT_EQ(Steps(*i, clock, 1), Strings{"0 0.5 -"}) << "stopped: idle";
    i->Resume();
    EXPECT_TRUE(i->Started && !i->Stopped && i->get_Running());
    EXPECT_EQ(Steps(*i, clock, 3), (Strings{"1 0.5 interp", "1 0.75 interp", "1 1 finish"}));
    i->Resume();
    EXPECT_TRUE(i->Stopped && !i->Started && !i->get_Running()) << "a completed pass does not resume";
    EXPECT_EQ(Steps(*i, clock, 1), Strings{"0 1 -"});
}
} // namespace
} // namespace GameTest
