// The delay over frames of 0.5 s, read through the game controller's input-block counter: when it
// fires, what it blocks, and that a restart keeps at most one block, so the counter returns to its
// start value after every flow.
#include "Game/Core/GameController.h"
#include "Game/VisualScripting/Actions/DelayNode.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/FrameClock.h"

#include <algorithm>

namespace GameTest
{
namespace
{
// Drives a DelayNode by hand: In arms it, then the clock is stepped and Update called, in that
// order, with the outputs and the counter read after the call. Two tables give the durations and
// the update on which the node should fire. A blocking In reaches the game controller through its
// singleton, so a test has to make the controller first. One controller serves a whole table, so a
// row that left a block behind would upset the rows after it.
class DelayNodeTest : public GameFixture
{
  protected:
    qv::Ref<Game::GameController> MakeController()
    {
        qv::Ref<Game::GameController> controller = Add<Game::GameController>(Make("Game Controller"));
        EXPECT_EQ(Game::GameController::get_Instance(), controller);
        return controller;
    }
    FrameClock clock;
};

struct DelayRun
{
    const char* name;
    float duration;
    bool singleFrame;
    bool blockInput;
    int blocksWhileRunning; // the counter between In and the firing update
    int firesOnUpdate;      // 0: never
    // The firing update still answers true, so this equals firesOnUpdate; the first false comes
    // one update later.
    int updates;            // how many updates answer true
};

TEST_F(DelayNodeTest, FiresAfterItsDurationOrOneFrameAndHoldsOneBlockMeanwhile)
{
    // At 0.5 s an update, 2 s are over on the 4th. A duration of 0 or less ends inside In: no
    // block is taken although one is asked for, and AfterDelay does not fire. In single-frame mode
    // the duration is ignored and the node fires on the 2nd update, the first one merely passing
    // the frame.
    const DelayRun runs[] = {
        {"duration 2 with block", 2.0f, false, true, 1, 4, 4},
        {"duration 2 without block", 2.0f, false, false, 0, 4, 4},
        {"duration 0", 0.0f, false, true, 0, 0, 0},
        {"negative duration", -1.0f, false, true, 0, 0, 0},
        {"single frame ignores duration 5", 5.0f, true, true, 1, 2, 2},
        {"single frame with duration 0", 0.0f, true, false, 0, 2, 2},
    };
    qv::Ref<Game::GameController> controller = MakeController();
    for (const DelayRun& r : runs)
    {
        SCOPED_TRACE(r.name);
        qv::Ref<Game::DelayNode> delay = qv::New<Game::DelayNode>();
        delay->In(r.duration, r.singleFrame, r.blockInput);
        EXPECT_TRUE(delay->get_Immediate());
        EXPECT_FALSE(delay->get_AfterDelay());
        EXPECT_EQ(controller->InputBlockCount(), r.blocksWhileRunning);
        // Six updates run past the latest firing, the 4th, so a second firing or a block taken
        // again would show.
        for (int update = 1; update <= 6; ++update)
        {
            clock.Step(0.5);
            const bool running = delay->Update();
            EXPECT_EQ(running, update <= r.updates) << "update " << update;
            EXPECT_FALSE(delay->get_Immediate());
            EXPECT_EQ(delay->get_AfterDelay(), update == r.firesOnUpdate) << "update " << update;
            // The block is given back in the firing update, before the graph reacts to it.
            const bool before = r.firesOnUpdate != 0 && update < r.firesOnUpdate;
            EXPECT_EQ(controller->InputBlockCount(), before ? r.blocksWhileRunning : 0) << "update " << update;
        }
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(DelayNodeTest, AnUpdateBeforeAnyInIsIdle)
{
    qv::Ref<Game::GameController> controller = MakeController();
    qv::Ref<Game::DelayNode> delay = qv::New<Game::DelayNode>();
    clock.Step(0.5);
    EXPECT_FALSE(delay->Update());
    EXPECT_FALSE(delay->get_AfterDelay());
    EXPECT_EQ(controller->InputBlockCount(), 0);
}

struct Restart
{
    const char* name;
    float firstDuration;
    bool firstSingleFrame;
    float duration;
    bool singleFrame;
    bool blockInput;
    int blocksAfterRestart; // over the other holder's one
    int firesOnUpdate;      // counted from the restart; 0: never
};

TEST_F(DelayNodeTest, ARestartKeepsAtMostOneBlockAndTheCounterReturnsToItsStartValue)
{
    // The restart comes after one update and counts its own time from zero: 1 s fires on the 2nd
    // update after it, 3 s on the 6th, 0.5 s on the 1st. A restart with duration 0 or without
    // blocking must hand back the block the first In took.
    const Restart restarts[] = {
        {"block then block", 2.0f, false, 1.0f, false, true, 1, 2},
        {"block then no block", 2.0f, false, 1.0f, false, false, 0, 2},
        {"block then duration 0", 2.0f, false, 0.0f, false, true, 0, 0},
        {"block then single frame", 2.0f, false, 0.0f, true, true, 1, 2},
        {"single frame then no block", 0.0f, true, 3.0f, false, false, 0, 6},
        {"single frame then block", 0.0f, true, 0.5f, false, true, 1, 1},
    };
    qv::Ref<Game::GameController> controller = MakeController();
    for (const Restart& r : restarts)
    {
        SCOPED_TRACE(r.name);
        // Another holder keeps one block throughout: the delay must neither take two nor give back
        // one it does not hold.
        controller->BlockInput();
        qv::Ref<Game::DelayNode> delay = qv::New<Game::DelayNode>();
        delay->In(r.firstDuration, r.firstSingleFrame, true);
        EXPECT_EQ(controller->InputBlockCount(), 2);
        clock.Step(0.5);
        EXPECT_TRUE(delay->Update());
        delay->In(r.duration, r.singleFrame, r.blockInput);
        EXPECT_TRUE(delay->get_Immediate());
        // Read before the next Update: In itself settles the block of the run it replaces.
        EXPECT_EQ(controller->InputBlockCount(), 1 + r.blocksAfterRestart);
        int fired = 0;
        int highest = controller->InputBlockCount();
        for (int update = 1; update <= 8; ++update)
        {
            clock.Step(0.5);
            delay->Update();
            // The peak is kept as well as the end value, since a second block taken and later
            // returned would leave the final count right.
            highest = std::max(highest, controller->InputBlockCount());
            if (delay->get_AfterDelay())
            {
                ++fired;
                EXPECT_EQ(update, r.firesOnUpdate);
            }
        }
        EXPECT_EQ(fired, r.firesOnUpdate == 0 ? 0 : 1);
        EXPECT_EQ(highest, 1 + r.blocksAfterRestart);
        EXPECT_EQ(controller->InputBlockCount(), 1);
        // The other holder's block goes back, so the next row starts from zero.
        controller->UnblockInput();
        EXPECT_FALSE(controller->IsInputBlocked());
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(DelayNodeTest, WithoutAControllerABlockingDelayRaisesNullReferenceAndAPlainOneRuns)
{
    // A controller from an earlier test must be gone, or the blocking call below would find it and
    // not fail.
    ASSERT_TRUE(Game::GameController::get_Instance().IsNull());
    qv::Ref<Game::DelayNode> plain = qv::New<Game::DelayNode>();
    plain->In(0.5f, false, false);
    clock.Step(0.5);
    EXPECT_TRUE(plain->Update());
    EXPECT_TRUE(plain->get_AfterDelay());

    qv::Ref<Game::DelayNode> blocking = qv::New<Game::DelayNode>();
    qv::Ref<System::Exception> failure = qv::Catch([&] { blocking->In(1.0f, false, true); });
    ASSERT_FALSE(failure.IsNull());
    EXPECT_STREQ(failure->GetClass()->name, "NullReferenceException");
    // The steps before the call stand.
    EXPECT_TRUE(blocking->get_Immediate());
}

TEST_F(DelayNodeTest, TheControllerHoldsItsCounterAtZeroOnAnUnmatchedGiveBack)
{
    qv::Ref<Game::GameController> controller = MakeController();
    controller->UnblockInput();
    EXPECT_EQ(controller->InputBlockCount(), 0);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogLines()[0], "0 GameController: input unblocked more often than blocked");
    // Had the counter gone to -1, this block would bring it to 0 and input would not count as
    // blocked.
    controller->BlockInput();
    EXPECT_TRUE(controller->IsInputBlocked());
}
} // namespace
} // namespace GameTest
