/*
 * Drives the touch table with host events and frame steps and reads back what each frame delivers.
 * An event changes the records, but GetTouchCount and GetTouch show the result only after
 * ProcessTouchFrame. The delivered phases are 0 began, 1 moved, 2 stationary, 3 ended and 4
 * cancelled. Most tests own their table; the host entry test uses the process-wide one and has to
 * put its settings back.
 */
#include "Classes/Shell/TouchInput.h"
#include "Tests/Classes/Shell/ShellTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Takes the previous position explicitly, for moves. Fields not set here, such as view and type,
// keep the defaults of HostTouch.
HostTouch MakeTouch(int64_t key, int32_t phase, float x, float y, double time, float px, float py)
{
    HostTouch t;
    t.key = key;
    t.phase = phase;
    t.x = x;
    t.y = y;
    t.previousX = px;
    t.previousY = py;
    t.timestamp = time;
    return t;
}
// Uses the current position as the previous one, so the touch carries no movement.
HostTouch MakeTouch(int64_t key, int32_t phase, float x, float y, double time = 0.0)
{
    return MakeTouch(key, phase, x, y, time, x, y);
}

// A 640 × 960 pixel screen shown by a 320 × 480 point main view; a table of its own that does not
// reach the input manager.
class TouchTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        touches.afterFrame = nullptr;
        touches.SetFrame(1);
        // The screen has twice as many pixels as the view has points, so positions and deltas in
        // these tests double on the way through.
        touches.SetMainViewSize(320.0f, 480.0f);
    }
    // One event: the changed touches; every key in `down` is still listed by the event.
    void Event(std::vector<HostTouch> changed, std::vector<int64_t> down)
    {
        // Changed touches count as listed, even ended ones. A live touch found in neither list
        // looks vanished to the table and is cancelled, so tests must pass each finger that is
        // still down.
        for (const HostTouch& t : changed)
            down.push_back(t.key);
        touches.UpdateTouchesFromEvent(changed.data(), changed.size(), down.data(), down.size());
    }
    InputTouch Snap(size_t i)
    {
        InputTouch t;
        // Filling with a pattern makes a field that GetTouch leaves unwritten show up as an odd
        // value instead of a plausible zero.
        std::memset(&t, 0xCD, sizeof(t));
        EXPECT_TRUE(touches.GetTouch(i, &t));
        return t;
    }
    ScopedShellScreen screen{640, 960};
    TouchInput touches;
};

TEST_F(TouchTable, ViewPointsMapToScreenPixelsFromTheBottomLeft)
{
    float x, y;
    touches.TouchToScreenPosition(0.0f, 0.0f, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    // The view's top edge is the highest screen row because y is counted from the bottom: 960 - 0
    // = 960.
    EXPECT_FLOAT_EQ(y, 960.0f);
    touches.TouchToScreenPosition(320.0f, 480.0f, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, 640.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);

    Event({MakeTouch(1, 0, 80.0f, 120.0f)}, {});
    touches.ProcessTouchFrame();
    const InputTouch t = Snap(0);
    EXPECT_FLOAT_EQ(t.position[0], 160.0f);
    // 960 - 120 * 2 = 720. The raw position stays in view points, counted from the top.
    EXPECT_FLOAT_EQ(t.position[1], 720.0f);
    EXPECT_FLOAT_EQ(t.rawPosition[0], 80.0f);
    EXPECT_FLOAT_EQ(t.rawPosition[1], 120.0f);
}

TEST_F(TouchTable, FingerIdsAreRecordIndexesAndComeBackAfterTheFrameThatDeliveredTheEnd)
{
    Event({MakeTouch(10, 0, 10, 10), MakeTouch(11, 0, 20, 20)}, {});
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 2u);
    EXPECT_EQ(Snap(0).fingerId, 0);
    EXPECT_EQ(Snap(1).fingerId, 1);

    // The ended touch still takes part in this frame and keeps its record. Touch 11 is listed
    // without a change, so it becomes stationary.
    Event({MakeTouch(10, 3, 10, 10)}, {11});
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 2u);
    EXPECT_EQ(Snap(0).phase, 3);
    EXPECT_EQ(Snap(1).phase, 2);

    Event({MakeTouch(12, 0, 30, 30)}, {11});
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 2u);
    // Touch 12 takes the free record 0, so finger ids are reused and do not identify a touch for
    // good.
    EXPECT_EQ(Snap(0).fingerId, 0);
    EXPECT_EQ(Snap(0).phase, 0);
    EXPECT_EQ(Snap(1).fingerId, 1);
}

TEST_F(TouchTable, AnEndInTheFrameATouchBeganIsDeliveredInTheNextFrameExactlyOnce)
{
    Event({MakeTouch(5, 0, 10, 10, 1.0)}, {});
    Event({MakeTouch(5, 1, 12, 10, 1.01, 10, 10)}, {});
    Event({MakeTouch(5, 3, 12, 10, 1.02)}, {});
    // Three events arrived before this step. Only the begin is delivered and the end is held back,
    // so a quick tap is never seen without its start.
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 1u);
    EXPECT_EQ(Snap(0).phase, 0);

    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 1u);
    EXPECT_EQ(Snap(0).phase, 3);
    // The move of 2 points made in the first frame is not passed on with the end.
    EXPECT_FLOAT_EQ(Snap(0).positionDelta[0], 0.0f);
    // The ended touch is still delivered in this frame but no longer counts as live.
    EXPECT_EQ(touches.GetLiveCount(), 0u);

    touches.ProcessTouchFrame();
    EXPECT_EQ(touches.GetTouchCount(), 0u);
}

TEST_F(TouchTable, MovesWithinAFrameAccumulateAndAStillFingerIsStationary)
{
    Event({MakeTouch(1, 0, 100, 100, 1.0)}, {});
    touches.ProcessTouchFrame();
    // Two moves of 2.5 points (5 pixels) to the right in one frame.
    Event({MakeTouch(1, 1, 102.5f, 100, 1.01, 100, 100)}, {});
    Event({MakeTouch(1, 1, 105, 100, 1.03, 102.5f, 100)}, {});
    touches.ProcessTouchFrame();
    InputTouch t = Snap(0);
    EXPECT_EQ(t.phase, 1);
    // Both moves add up: (2.5 + 2.5) points * 2 = 10 pixels.
    EXPECT_FLOAT_EQ(t.positionDelta[0], 10.0f);
    EXPECT_FLOAT_EQ(t.positionDelta[1], 0.0f);
    // Time runs from the begin at 1.0 to the last move at 1.03, across both events.
    EXPECT_NEAR(t.timeDelta, 0.03f, 1e-5f);

    // No event came in, so the finger turns stationary and the deltas of the last frame must not
    // be repeated.
    touches.ProcessTouchFrame();
    t = Snap(0);
    EXPECT_EQ(t.phase, 2);
    EXPECT_FLOAT_EQ(t.positionDelta[0], 0.0f);
    EXPECT_FLOAT_EQ(t.positionDelta[1], 0.0f);

    // A late event with an older timestamp never makes the time delta negative.
    Event({MakeTouch(1, 1, 106, 100, 0.5, 105, 100)}, {});
    touches.ProcessTouchFrame();
    EXPECT_GE(Snap(0).timeDelta, 0.0f);
}

TEST_F(TouchTable, ATouchTheEventNoLongerListsIsCancelledOnce)
{
    Event({MakeTouch(1, 0, 10, 10), MakeTouch(2, 0, 20, 20)}, {});
    touches.ProcessTouchFrame();
    Event({MakeTouch(1, 1, 11, 10, 0.1, 10, 10)}, {}); // touch 2 vanished
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 2u);
    EXPECT_EQ(Snap(0).phase, 1);
    EXPECT_EQ(Snap(1).phase, 4);
    // The cancel was delivered in the frame before, so the record is gone now and touch 1 remains
    // with its finger id.
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 1u);
    EXPECT_EQ(Snap(0).fingerId, 0);
}

TEST_F(TouchTable, IgnoredViewsMakeNoRecordAndMainViewCoordinateViewsMapThroughTheMainView)
{
    // Mode 0 ignores the touches of a view; mode 1 maps them through the main view.
    touches.SetViewTouchMode(7, 0);
    touches.SetViewTouchMode(8, 1);
    // The size is a decoy: scaled by it, x would be 160 / 100 * 640 = 1024, not the expected 320.
    touches.SetViewSize(8, 100.0f, 100.0f);
    HostTouch ignored = MakeTouch(1, 0, 10, 10);
    ignored.view = 7;
    HostTouch mapped = MakeTouch(2, 0, 160, 240);
    mapped.view = 8;
    Event({ignored, mapped}, {});
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 1u);
    EXPECT_FLOAT_EQ(Snap(0).position[0], 320.0f); // the main view's 320 points, not view 8's 100
    EXPECT_FLOAT_EQ(Snap(0).position[1], 480.0f);

    // Any other mode takes the view out of both sets.
    touches.SetViewTouchMode(7, 2);
    // The same touch now gets a record. Touch 2 is listed as down so that it is not cancelled.
    Event({ignored}, {2});
    touches.ProcessTouchFrame();
    EXPECT_EQ(touches.GetTouchCount(), 2u);
}

TEST_F(TouchTable, The129thTouchIsDroppedWithOneErrorPerEventThatCarriesIt)
{
    std::vector<HostTouch> many;
    // Keys 100 to 228 make one touch more than the 128 records.
    for (int i = 0; i < 129; ++i)
        many.push_back(MakeTouch(100 + i, 0, float(i), 10));
    ConsoleCapture console;
    Event(many, {});
    EXPECT_EQ(console.Count("Out of free touches!"), 1u);
    touches.ProcessTouchFrame();
    EXPECT_EQ(touches.GetTouchCount(), 128u);
    EXPECT_EQ(Snap(127).fingerId, 127);

    std::vector<int64_t> down;
    for (int i = 0; i < 128; ++i)
        down.push_back(100 + i);
    // Key 228 is the one that was dropped. Having no record, its move looks for a free one again
    // and logs a second error; the other 128 are listed as down, so they stay.
    Event({MakeTouch(228, 1, 5, 5, 0.1, 4, 4)}, down);
    EXPECT_EQ(console.Count("Out of free touches!"), 2u);
    touches.ProcessTouchFrame();
    EXPECT_EQ(touches.GetTouchCount(), 128u);
    EXPECT_EQ(Snap(0).phase, 2); // existing records unaffected
}

TEST_F(TouchTable, GetTouchCopiesExactlyTheDeliveredBytesAndNothingPastTheCount)
{
    HostTouch stylus = MakeTouch(1, 0, 10, 20, 2.0);
    stylus.type = 2;
    stylus.force = 0.5f;
    stylus.maximumForce = 4.0f;
    stylus.tapCount = 2;
    stylus.majorRadius = 3.0f;
    stylus.majorRadiusTolerance = 0.5f;
    HostTouch finger = MakeTouch(2, 0, 30, 40, 2.0);
    finger.force = 0.9f; // a finger reports no pressure here
    Event({stylus, finger}, {});
    touches.ProcessTouchFrame();

    // Four extra bytes behind the struct reveal a write past its end.
    unsigned char buffer[sizeof(InputTouch) + 4];
    std::memset(buffer, 0xAB, sizeof(buffer));
    ASSERT_TRUE(touches.GetTouch(0, reinterpret_cast<InputTouch*>(buffer)));
    for (size_t i = sizeof(InputTouch); i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], 0xAB);
    InputTouch t;
    std::memcpy(&t, buffer, sizeof(t));
    EXPECT_EQ(t.type, 2);
    EXPECT_FLOAT_EQ(t.pressure, 0.5f);
    EXPECT_FLOAT_EQ(t.maximumPossiblePressure, 4.0f);
    EXPECT_EQ(t.tapCount, 2);
    EXPECT_FLOAT_EQ(t.radius, 3.0f);
    EXPECT_FLOAT_EQ(t.radiusVariance, 0.5f);
    EXPECT_FLOAT_EQ(t.altitudeAngle, 0.0f);
    // The finger's 0.9 is replaced by 1.0, with a maximum of 1.0; only the stylus passes on its
    // own values.
    EXPECT_FLOAT_EQ(Snap(1).pressure, 1.0f);
    EXPECT_FLOAT_EQ(Snap(1).maximumPossiblePressure, 1.0f);

    std::memset(buffer, 0xAB, sizeof(buffer));
    // Index 2 equals the count, so the call is refused and the buffer keeps its pattern.
    EXPECT_FALSE(touches.GetTouch(2, reinterpret_cast<InputTouch*>(buffer)));
    EXPECT_EQ(buffer[0], 0xAB);
}

TEST_F(TouchTable, MouseCountSkipsEndedAndIndirectTouchesAndTheFrameStepEndsWithTheMouseStep)
{
    // The hook is a plain function pointer, so the lambda cannot capture and reports through
    // statics.
    static const TouchInput* seen = nullptr;
    static size_t seenCount = 0;
    touches.afterFrame = [](const TouchInput& t)
    {
        seen = &t;
        seenCount = t.GetTouchCount();
    };
    HostTouch indirect = MakeTouch(3, 0, 5, 5);
    indirect.type = 1;
    Event({MakeTouch(1, 0, 1, 1), MakeTouch(2, 0, 2, 2), indirect}, {});
    touches.ProcessTouchFrame();
    EXPECT_EQ(touches.CountTouchesForMouse(), 2);
    EXPECT_EQ(seen, &touches);
    // The hook already sees the three touches of this frame, so it runs after they are published.
    EXPECT_EQ(seenCount, 3u);
    Event({MakeTouch(2, 3, 2, 2)}, {1, 3});
    touches.ProcessTouchFrame();
    // Touch 2 has ended and touch 3 is indirect, which leaves touch 1, although the table still
    // delivers all three.
    EXPECT_EQ(touches.CountTouchesForMouse(), 1);
}

TEST_F(TouchTable, AResetCancelsEverythingAndTheNextTouchStartsAtZero)
{
    Event({MakeTouch(1, 0, 1, 1), MakeTouch(2, 0, 2, 2)}, {});
    touches.ProcessTouchFrame();
    touches.ResetTouches();
    // The reset takes effect without a frame step, and no cancelled phase is delivered.
    EXPECT_EQ(touches.GetTouchCount(), 0u);
    EXPECT_EQ(touches.GetLiveCount(), 0u);
    Event({MakeTouch(9, 0, 3, 3)}, {});
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 1u);
    EXPECT_EQ(Snap(0).fingerId, 0);
}

// The host entry receives only a current position. It has to remember the previous one and the set
// of keys that are down, which the other tests pass by hand.
TEST(TouchHostEntry, TheHostTracksPreviousPositionsAndTheTouchesThatAreDown)
{
    ScopedShellScreen screen(320, 480);
    TouchInput& touches = GetTouchInput();
    const uint32_t savedFrame = touches.GetFrame();
    void (*savedAfter)(const TouchInput&) = touches.afterFrame;
    touches.afterFrame = nullptr;
    touches.SetMainViewSize(320.0f, 480.0f);
    ResetInputState();

    TarvoTouchEvent(1, 0, 10.0f, 10.0f, 0.0);
    TarvoTouchEvent(2, 0, 50.0f, 50.0f, 0.0);
    touches.ProcessTouchFrame();
    TarvoTouchEvent(1, 1, 30.0f, 10.0f, 0.1);
    touches.ProcessTouchFrame();
    InputTouch t;
    ASSERT_TRUE(touches.GetTouch(0, &t));
    // View and screen have the same size here, so points equal pixels: 30 - 10 = 20.
    EXPECT_FLOAT_EQ(t.positionDelta[0], 20.0f);
    ASSERT_TRUE(touches.GetTouch(1, &t));
    EXPECT_EQ(t.phase, 2); // still listed as down by the host: not cancelled
    TarvoTouchEvent(2, 3, 50.0f, 50.0f, 0.2);
    // The second end comes in an event of its own, when touch 2 is already up; touch 2 must still
    // be delivered as ended and not as cancelled.
    TarvoTouchEvent(1, 3, 30.0f, 10.0f, 0.2);
    touches.ProcessTouchFrame();
    ASSERT_EQ(touches.GetTouchCount(), 2u);
    ASSERT_TRUE(touches.GetTouch(0, &t));
    EXPECT_EQ(t.phase, 3);
    ASSERT_TRUE(touches.GetTouch(1, &t));
    EXPECT_EQ(t.phase, 3);

    ShutdownInputState();
    // A size of zero marks the main view as unknown again for later tests.
    touches.SetMainViewSize(0.0f, 0.0f);
    touches.afterFrame = savedAfter;
    touches.SetFrame(savedFrame);
}
} // namespace

namespace
{
TEST(TouchMapping, BeforeTheScreenIsKnownPointsArePixelsOfTheView)
{
    // Built without a size, it replaces the screen record with a blank one.
    ScopedShellScreen unknownScreen;
    TouchInput touches;
    float x, y;
    // With neither size known, the point passes through without scaling or a flip.
    touches.TouchToScreenPosition(10.0f, 20.0f, 0, &x, &y); // neither screen nor view known
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(y, 20.0f);
    touches.SetMainViewSize(320.0f, 480.0f);
    touches.TouchToScreenPosition(10.0f, 20.0f, 0, &x, &y);
    EXPECT_FLOAT_EQ(x, 10.0f);
    // The known view height is enough for the flip: 480 - 20 = 460, still without scaling.
    EXPECT_FLOAT_EQ(y, 460.0f);
}
} // namespace
