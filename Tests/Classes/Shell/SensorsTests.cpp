/*
 * Checks the sensor maths with fixed inputs, then the paths that carry host samples into
 * process-wide state. Accelerometer samples enter through TarvoAccelerometerSample, are turned to
 * the content orientation and land in a per-frame list that another thread may read. Gyroscope and
 * controller state is pulled from host records on a sample or poll call. Because most of this
 * state is shared by the whole process, the tests stop updates, clear lists and put settings back
 * before they end.
 */
#include "Classes/Shell/Sensors.h"
#include "Classes/Shell/TouchInput.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace
{
// Orientation 1 leaves a vector alone, 2 negates x and y, 3 maps (x, y) to (-y, x) and 4 maps it
// to (y, -x); z stays as it is. Orientation 0 behaves like 1.
TEST(SensorCompensation, VectorsHeadingsAndAttitudesFollowTheContentOrientation)
{
    struct Case
    {
        int32_t orientation;
        SensorVector3 expected;
    };
    const Case cases[] = {
        {1, {0.1f, 0.2f, -0.9f}},  {2, {-0.1f, -0.2f, -0.9f}}, {3, {-0.2f, 0.1f, -0.9f}},
        {4, {0.2f, -0.1f, -0.9f}}, {0, {0.1f, 0.2f, -0.9f}},
    };
    for (const Case& c : cases)
    {
        const SensorVector3 v = CompensateVector({0.1f, 0.2f, -0.9f}, c.orientation);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.orientation;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.orientation;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.orientation;
    }
    // The orientation adds a fixed angle to the heading: 10 + 270 = 280 for 4, 10 + 180 = 190 for
    // 2, 10 + 90 = 100 for 3.
    EXPECT_FLOAT_EQ(CompensateHeading(10.0f, 4), 280.0f);
    EXPECT_FLOAT_EQ(CompensateHeading(10.0f, 2), 190.0f);
    EXPECT_FLOAT_EQ(CompensateHeading(10.0f, 3), 100.0f);
    EXPECT_FLOAT_EQ(CompensateHeading(10.0f, 1), 10.0f);

    // The identity attitude becomes the orientation's fixed rotation.
    const SensorQuaternion q = ReorientAttitude({0, 0, 0, 1}, 3);
    // A quaternion and its negation are the same rotation, but these checks pin the sign too, so
    // an equivalent result with both signs flipped would fail.
    EXPECT_FLOAT_EQ(q.z, 0.70710677f);
    EXPECT_FLOAT_EQ(q.w, -0.70710677f);
    const SensorQuaternion r = ReorientAttitude({0, 0, 1, 0}, 2); // half turn twice: -identity
    EXPECT_FLOAT_EQ(r.w, -1.0f);
}

TEST(SensorCompensation, FromToRotationOfGravity)
{
    SensorQuaternion q = FromToRotation({0, 0, -1}, {0, 0, -1});
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    q = FromToRotation({0, 0, 1}, {0, 0, -1});
    EXPECT_FLOAT_EQ(q.z, 1.0f);
    EXPECT_FLOAT_EQ(q.w, 0.0f);
    // A zero vector has no direction; the result must be the identity instead of a division by
    // zero length.
    q = FromToRotation({0, 0, 0}, {0, 0, -1});
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    // A quarter turn about x takes -z to y.
    q = FromToRotation({0, 0, -1}, {0, 1, 0});
    // A quaternion holds the half angle, so a 90 degree turn gives sin 45 = cos 45 = 0.7071 in x
    // and w.
    EXPECT_NEAR(q.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);
}

TEST(AccelerationEventList, DeltasFramesAndTheCapOf120)
{
    AccelerationEvents events;
    AccelerationEvent e;
    // The arguments are x, y, z, the timestamp and the frame. The first sample has no predecessor,
    // so its delta is 0; the second gets 1/60 s = 0.0167.
    events.Push(0.1f, 0.2f, 0.3f, 10.0, 5);
    events.Push(0.2f, 0.2f, 0.3f, 10.0 + 1.0 / 60.0, 5);
    ASSERT_EQ(events.GetCount(), 2u);
    ASSERT_TRUE(events.GetEvent(0, &e));
    EXPECT_FLOAT_EQ(e.deltaTime, 0.0f);
    ASSERT_TRUE(events.GetEvent(1, &e));
    EXPECT_NEAR(e.deltaTime, 0.0167f, 1e-4f);
    EXPECT_FALSE(events.GetEvent(2, &e));

    // The first sample of a new frame empties the list; a frame without samples keeps it.
    events.Push(0.5f, 0.5f, 0.5f, 11.0, 6);
    EXPECT_EQ(events.GetCount(), 1u);
    // One event of frame 6 is already listed, so only 119 of these 150 fit: i = 0 to 118. Index
    // 119 therefore holds x = 118, while the last acceleration still moves on to 149.
    for (int i = 0; i < 150; ++i)
        events.Push(float(i), 0.0f, 0.0f, 12.0 + i, 6);
    EXPECT_EQ(events.GetCount(), 120u);
    EXPECT_FLOAT_EQ(events.GetLastAcceleration().x, 149.0f); // the last follows dropped samples too
    ASSERT_TRUE(events.GetEvent(119, &e));
    EXPECT_FLOAT_EQ(e.x, 118.0f);

    // Clearing also forgets the last acceleration, which is kept apart from the listed events.
    events.Clear();
    EXPECT_EQ(events.GetCount(), 0u);
    EXPECT_FLOAT_EQ(events.GetLastAcceleration().x, 0.0f);
}

// A worker thread pushes samples while the main thread steps frames and reads: every read sees a
// consistent list (never more than 120, deltas never negative for increasing timestamps).
TEST(AccelerationEventList, StressFromAWorkerThread)
{
    AccelerationEvents events;
    std::atomic<uint32_t> frame{1};
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            double t = 1.0;
            for (int i = 0; i < 200000 && !stop.load(); ++i)
            {
                // Timestamps rise by 1 ms per sample, so a negative delta could only come from a
                // read that mixed two states of the list.
                t += 0.001;
                events.Push(float(i), 1.0f, 2.0f, t, frame.load());
            }
        });
    size_t reads = 0;
    for (int f = 0; f < 2000; ++f)
    {
        frame.fetch_add(1);
        // The count can be out of date at once: the worker may push the first sample of a new
        // frame and empty the list. GetEvent may then refuse an index below n, which is why its
        // result is tested and not asserted.
        const size_t n = events.GetCount();
        EXPECT_LE(n, AccelerationEvents::kMaxEvents);
        AccelerationEvent e;
        for (size_t i = 0; i < n; ++i)
            if (events.GetEvent(i, &e))
            {
                EXPECT_GE(e.deltaTime, 0.0f);
                // Each sample is pushed with y = 1, so another value would mean a torn or unfilled
                // event.
                EXPECT_FLOAT_EQ(e.y, 1.0f);
                ++reads;
            }
        (void)events.GetLastAcceleration();
    }
    // The worker uses locals of this test, so it must be joined before they go. An ASSERT in the
    // loop above would return early and destroy a joinable thread, which terminates the program.
    stop.store(true);
    worker.join();
    EXPECT_LE(events.GetCount(), AccelerationEvents::kMaxEvents);
}

// The host's path: samples from a worker thread (content orientation and touch frame read there)
// while the main thread steps the touch frame and reads the list.
TEST(AccelerometerHost, StressSamplesFromAWorkerThreadWhileFramesStep)
{
    TouchInput& touches = GetTouchInput();
    const uint32_t savedFrame = touches.GetFrame();
    // The current orientation serves as both the working and the restored value, since the loop
    // changes it by direct calls.
    const ScopedGlobal<int32_t> orientation(&SetContentOrientation, GetContentOrientation(), GetContentOrientation());
    StartMotionUpdates();
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 100000 && !stop.load(); ++i)
                TarvoAccelerometerSample(0.0f, 1.0f, 0.0f, 1.0 + i * 0.001);
        });
    for (int f = 0; f < 2000; ++f)
    {
        touches.SetFrame(touches.GetFrame() + 1);
        // Orientations 1 and 2 differ only in the sign of x and y, so a sample (0, 1, 0) gives |x|
        // + |y| = 1 whichever of them the worker reads.
        SetContentOrientation(f % 2 == 0 ? 1 : 2);
        const size_t n = GetAccelerationEvents().GetCount();
        EXPECT_LE(n, AccelerationEvents::kMaxEvents);
        AccelerationEvent e;
        if (n > 0 && GetAccelerationEvents().GetEvent(0, &e))
        {
            EXPECT_EQ(std::fabs(e.x) + std::fabs(e.y), 1.0f);
        }
    }
    stop.store(true);
    // Joining comes before the stop and the clear, so no late sample can refill the shared list
    // afterwards.
    worker.join();
    StopMotionUpdates();
    GetAccelerationEvents().Clear();
    touches.SetFrame(savedFrame);
}

TEST(AccelerometerHost, SamplesAreCompensatedAndDroppedWhileTheAccelerometerIsOff)
{
    GetAccelerationEvents().Clear();
    // This step relies on motion updates being off when the test starts; the sample must leave no
    // trace.
    TarvoAccelerometerSample(0.1f, 0.2f, -0.9f, 1.0);
    EXPECT_EQ(GetAccelerationEvents().GetCount(), 0u);

    StartMotionUpdates(); // the default player settings ask for 60 Hz
    ASSERT_TRUE(IsAccelerometerRunning());
    const ScopedGlobal<int32_t> orientation(&SetContentOrientation, 3, GetContentOrientation());
    TarvoAccelerometerSample(0.1f, 0.2f, -0.9f, 1.0);
    AccelerationEvent e;
    ASSERT_TRUE(GetAccelerationEvents().GetEvent(0, &e));
    // Orientation 3 turns (0.1, 0.2) into (-0.2, 0.1), the same mapping as CompensateVector.
    EXPECT_FLOAT_EQ(e.x, -0.2f);
    EXPECT_FLOAT_EQ(e.y, 0.1f);
    EXPECT_FLOAT_EQ(e.z, -0.9f);

    StopMotionUpdates();
    EXPECT_FALSE(IsAccelerometerRunning());
    GetAccelerationEvents().Clear();
}

TEST(Gyroscope, ZeroAndIdentityWithoutASampleAndCompensatedWithOne)
{
    const ScopedGlobal<int32_t> orientation(&SetContentOrientation, 1, GetContentOrientation());
    StartMotionUpdates();
    // With no host sample set, sampling yields an identity attitude and zero gravity, so readers
    // get usable values.
    SampleGyroscope();
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_FLOAT_EQ(GetGyroscopeState().attitude.w, 1.0f);
    EXPECT_FLOAT_EQ(GetGyroscopeState().gravity.z, 0.0f);

    {
        HostMotionSample s = {};
        s.gravity = {0.0f, -1.0f, 0.0f};
        s.rotationRate = {1.0f, 2.0f, 3.0f};
        s.attitude = {0, 0, 0, 1};
        // Declared after s, so it is destroyed first and the host pointer is withdrawn before s
        // goes out of scope.
        const ScopedGlobal<const HostMotionSample*> sample(&SetHostMotionSample, &s, nullptr);
        SetContentOrientation(2);
        SampleGyroscope();
        EXPECT_TRUE(IsGyroAvailable());
        // Orientation 2 negates x and y: gravity y goes from -1 to 1 and rate x from 1 to -1,
        // while rate z stays 3. The identity attitude becomes a half turn about z.
        EXPECT_FLOAT_EQ(GetGyroscopeState().gravity.y, 1.0f);
        EXPECT_FLOAT_EQ(GetGyroscopeState().rotationRate.x, -1.0f);
        EXPECT_FLOAT_EQ(GetGyroscopeState().rotationRate.z, 3.0f);
        EXPECT_FLOAT_EQ(GetGyroscopeState().attitude.z, 1.0f);

        // Switching the gyroscope off shows at the next sample: the rate reads 0 although the host
        // record still holds 3.
        SetGyroEnabled(false);
        SampleGyroscope();
        EXPECT_FLOAT_EQ(GetGyroscopeState().rotationRate.z, 0.0f);
    }
    StopMotionUpdates();
    // Samples once more without a host record, so the shared state does not keep this test's
    // values.
    SampleGyroscope();
}

// Keeps only the latest report for each key and axis. Reading a missing entry with [] yields false
// or 0, so a check for "released" also passes for a key that was never reported; use count or size
// to tell the two apart.
struct RecordingSink : ControllerInputSink
{
    std::map<int, bool> keys;
    std::map<std::pair<int, int>, float> axes;
    void SetKeyPressed(int keyCode, bool pressed) override { keys[keyCode] = pressed; }
    void SetJoystickAxis(int joystick, int axis, float value) override { axes[{joystick, axis}] = value; }
};

class Controllers : public ::testing::Test
{
  protected:
    void SetUp() override { SetControllerInputSink(&sink); }
    void TearDown() override
    {
        // The tests register local controllers, which are gone by now, so the pointer is dropped
        // before anything can poll again.
        SetHostGameControllers(nullptr, 0);
        SetControllerInputSink(nullptr);
    }
    static int Key(const char* name) { return StringToKeyCode(name); }
    RecordingSink sink;
};

TEST_F(Controllers, NoControllersReleaseEveryAggregatedButton)
{
    PollGameControllers();
    ASSERT_NE(Key("joystick button 16"), 0);
    // Releases are reported even with no controller, so a button held while its controller
    // disconnects does not stay down. The exact size also shows that no per-joystick key is
    // reported.
    EXPECT_EQ(sink.keys.size(), size_t(kAggregatedJoystickButtons));
    for (const auto& k : sink.keys)
        EXPECT_FALSE(k.second);
    EXPECT_TRUE(sink.axes.empty());
}

TEST_F(Controllers, ButtonsAxesAndAggregatesOfTwoControllers)
{
    HostGameController pads[2];
    pads[0].leftStick[1] = 0.5f;
    pads[1].buttons[14] = 1.0f; // A on the second controller only
    pads[1].buttons[10] = 0.3f; // a trigger half pressed
    SetHostGameControllers(pads, 2);
    PollGameControllers();
    // Joysticks count from 1, so pads[1] is joystick 2. A "joystick button" without a number is
    // down when either pad holds it.
    EXPECT_TRUE(sink.keys[Key("joystick 2 button 14")]);
    EXPECT_FALSE(sink.keys[Key("joystick 1 button 14")]);
    EXPECT_TRUE(sink.keys[Key("joystick button 14")]);
    EXPECT_TRUE(sink.keys[Key("joystick button 10")]);
    EXPECT_FLOAT_EQ((sink.axes[{2, 14}]), 1.0f);
    // The axis of a button carries its pressed state, not its depth: 0.3 arrives as 1.0.
    EXPECT_FLOAT_EQ((sink.axes[{2, 10}]), 1.0f);
    // The vertical stick value changes sign on its way to the axis: 0.5 becomes -0.5.
    EXPECT_FLOAT_EQ((sink.axes[{1, 1}]), -0.5f);

    // The plain gamepad has no triggers and reads its d-pad as axes 0 and 1.
    pads[1].extended = false;
    pads[1].dpad[1] = 1.0f;
    // Old axis entries would hide a missing report, so they go first. The keys stay, so button 10
    // must be actively released. The poll sees the changed pads without registering them again.
    sink.axes.clear();
    PollGameControllers();
    EXPECT_EQ(sink.axes.count({2, 10}), 0u);
    EXPECT_FLOAT_EQ((sink.axes[{2, 1}]), -1.0f);
    EXPECT_FALSE(sink.keys[Key("joystick button 10")]);
}

TEST_F(Controllers, APausePressShowsForOnePoll)
{
    HostGameController pad;
    SetHostGameControllers(&pad, 1);
    pad.pausePressed = true;
    PollGameControllers();
    EXPECT_TRUE(sink.keys[Key("joystick 1 button 0")]);
    EXPECT_TRUE(sink.keys[Key("joystick button 0")]);
    // The test never resets pausePressed, so this poll reports a release only because the first
    // one used up the press.
    PollGameControllers();
    EXPECT_FALSE(sink.keys[Key("joystick 1 button 0")]);
}
} // namespace
