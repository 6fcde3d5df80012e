/*
 * Feeds an input manager with keys, joystick values, mouse moves and touches, and checks the axes,
 * buttons and GUI events that result. The fixture gives its tests a fresh manager and empties the
 * global event queue before and after, because the manager posts to that shared queue.
 * ProcessInput turns the current device state into axis values, and InputEndFrame then drops the
 * presses and releases of the frame, so the order of these calls decides what a test can read. The
 * last test sends the axes through a stream into a second manager.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <vector>

namespace
{
class InputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        GetInputEventQueue().Clear();
    }
    void TearDown() override
    {
        DestroySingleObject(input);
        GetInputEventQueue().Clear();
    }
    // Positions refer to the default axis list, so the tests depend on its order: 9 and 10 are
    // joystick axes, and 10 is inverted.
    InputAxis& Axis(size_t index) { return input->GetAxes()[index]; }
    // A press set before the call counts as new only in the first turn, since each turn ends its
    // frame. A held key keeps driving its axis through all n turns.
    void Frames(int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            input->ProcessInput(dt);
            input->InputEndFrame();
        }
    }
    // In the tests below, phase 0 starts a touch, 1 continues it and 3 ends it, and type 1 marks
    // an indirect touch. The other fields stay zero.
    static InputTouch Touch(float x, float y, int phase = 1, int type = 0, int taps = 1)
    {
        InputTouch t = {};
        t.position[0] = x;
        t.position[1] = y;
        t.phase = phase;
        t.type = type;
        t.tapCount = taps;
        return t;
    }
    // Empties the queue, so a second call returns only what was posted since. The pressure field
    // is paired with the type because mouse events carry their button number in it.
    std::vector<std::pair<int, int>> Events()
    {
        std::vector<std::pair<int, int>> out;
        InputEvent e;
        while (GetInputEventQueue().PopFront(e))
            out.push_back({e.type, e.pressure});
        return out;
    }
    InputManager* input = nullptr;
};
using EventList = std::vector<std::pair<int, int>>;
} // namespace

TEST(KeyNames, NamesAndCodesMapBothWays)
{
    struct Case
    {
        const char* name;
        int code;
    };
    // Joystick button codes are 330 + 20 * joystick + button: joystick 3 button 4 gives 330 + 60 +
    // 4 = 394. Names without a joystick number take the first row, at 330.
    for (const Case& c : {Case{"space", 32}, Case{"joystick 3 button 4", 394}, Case{"mouse 6", 329}, Case{"a", 97},
                          Case{"[", 91}, Case{"world 95", 255}, Case{"[+]", 270}, Case{"f15", 296}, Case{"undo", 322},
                          Case{"joystick 11 button 19", 569}, Case{"joystick button 0", 330}})
    {
        EXPECT_EQ(c.code, StringToKeyCode(c.name)) << c.name;
        EXPECT_STREQ(c.name, KeyCodeToString(c.code)) << c.code;
    }
    // Names are case-sensitive, and an unknown one gives 0, which therefore cannot be a real key.
    for (const char* unknown : {"%", "", "A", "joystick 12 button 0", "f16"})
        EXPECT_EQ(0, StringToKeyCode(unknown)) << unknown;
    // The highest code is 330 + 220 + 19 = 569, so 570 is the first one past the end.
    EXPECT_STREQ("", KeyCodeToString(570));
    EXPECT_STREQ("", KeyCodeToString(-1));
    EXPECT_STREQ("", KeyCodeToString(37));
}

TEST_F(InputTest, KeyTransitionsWithinAFrameReadUntilTheFrameEnds)
{
    const int key = StringToKeyCode("space");
    input->SetKeyState(key, true);
    // The release comes before the frame ends, yet the key must still read as held, or a quick tap
    // between two frames would be missed.
    input->SetKeyState(key, false);
    EXPECT_TRUE(input->GetKey(key));
    EXPECT_TRUE(input->GetKeyDown(key));
    EXPECT_TRUE(input->GetKeyUp(key));
    EXPECT_TRUE(input->GetAnyKey());
    input->InputEndFrame();
    EXPECT_FALSE(input->GetKey(key) || input->GetKeyDown(key) || input->GetKeyUp(key) || input->GetAnyKey());

    input->SetKeyState(key, true);
    input->InputEndFrame();
    input->SetKeyState(key, true); // held: no new press
    EXPECT_FALSE(input->GetKeyDown(key));
    input->SetKeyState(99, false); // not held: no release
    EXPECT_FALSE(input->GetKeyUp(99));
    input->SetKeyState(0, true);
    // One past the last code: the call must be ignored and not write outside the key state.
    input->SetKeyState(570, true);
    EXPECT_FALSE(input->GetKey(0));
}

TEST_F(InputTest, KeyAxesRampSnapAndFallBack)
{
    const int right = StringToKeyCode("right"), left = StringToKeyCode("left");
    input->SetKeyState(right, true);
    Frames(1);
    // One frame of 1/60 s adds 0.05, a rise of 3 per second, while the raw value is 1 at once.
    EXPECT_NEAR(0.05f, input->GetAxis("Horizontal"), 1e-6f);
    EXPECT_EQ(1.0f, input->GetAxisRaw("Horizontal"));
    Frames(19);
    EXPECT_NEAR(1.0f, input->GetAxis("Horizontal"), 1e-5f);
    // Further frames must hold the value at exactly 1, hence the exact comparison.
    Frames(5);
    EXPECT_EQ(1.0f, input->GetAxis("Horizontal"));

    input->SetKeyState(right, false);
    // Nineteen steps of 0.05 down from 1 leave about 0.05. The next two would pass 0, so the fall
    // has to stop there.
    Frames(19);
    EXPECT_GT(input->GetAxis("Horizontal"), 0.0f);
    Frames(2);
    EXPECT_EQ(0.0f, input->GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));

    // Snap: pressing the opposite key from 0.7 jumps to 0, then goes on the other way.
    input->SetKeyState(right, true);
    // 14 * 0.05 = 0.7.
    Frames(14);
    EXPECT_NEAR(0.7f, input->GetAxis("Horizontal"), 1e-5f);
    input->SetKeyState(right, false);
    input->SetKeyState(left, true);
    input->ProcessInput(1.0f / 60.0f);
    // Without the snap one step would leave the axis well above 0, near 0.65.
    EXPECT_EQ(0.0f, input->GetAxis("Horizontal"));
    Frames(2);
    EXPECT_LT(input->GetAxis("Horizontal"), 0.0f);

    // Both held: the value stays, the raw value is 0.
    const float held = input->GetAxis("Horizontal");
    // The left key is still down from the snap check, so now both directions are held.
    input->SetKeyState(right, true);
    Frames(3);
    EXPECT_EQ(held, input->GetAxis("Horizontal"));
    EXPECT_EQ(0.0f, input->GetAxisRaw("Horizontal"));
}

TEST_F(InputTest, JoystickAxesApplyDeadZoneInversionAndAggregation)
{
    struct Case
    {
        float in, horizontal, vertical;
    };
    // Values inside the dead zone of 0.19 give 0, and the rest is rescaled to start from 0: (0.595
    // - 0.19) / (1 - 0.19) = 0.5. Input of 1.5 is limited to 1. The vertical axis shows the same
    // result with its sign turned.
    for (const Case& c : {Case{0.1f, 0.0f, 0.0f}, Case{0.19f, 0.0f, 0.0f}, Case{0.595f, 0.5f, -0.5f},
                          Case{1.5f, 1.0f, -1.0f}, Case{-0.595f, -0.5f, 0.5f}})
    {
        input->SetJoystickAxis(1, 0, c.in);
        input->SetJoystickAxis(1, 1, c.in);
        // A single step reaches the full value, as joystick axes do not ramp like key axes.
        input->ProcessInput(0.02f);
        EXPECT_NEAR(c.horizontal, Axis(9).GetValue(), 1e-5f) << c.in;
        EXPECT_NEAR(c.vertical, Axis(10).GetValue(), 1e-5f) << c.in;
    }
    // Row 0 takes the largest magnitude over all joysticks, the first on a tie.
    input->SetJoystickAxis(1, 1, 0.5f);
    // Magnitudes are compared but the sign is kept, so -0.8 wins over 0.5.
    input->SetJoystickAxis(2, 1, -0.8f);
    input->SetJoystickAxis(3, 2, 0.3f);
    input->SetJoystickAxis(4, 2, -0.3f);
    input->ProcessInput(0.02f);
    EXPECT_EQ(-0.8f, input->GetJoystickAxis(0, 1));
    EXPECT_EQ(0.3f, input->GetJoystickAxis(0, 2));
    // Out-of-range rows and axes are ignored and read 0.
    input->SetJoystickAxis(12, 0, 1.0f);
    input->SetJoystickAxis(1, 28, 1.0f);
    EXPECT_EQ(0.0f, input->GetJoystickAxis(12, 0));
    for (int row : {12, -1})
    {
        // The row is a plain field of the axis, so a bad number has to be caught when the axis is
        // read.
        Axis(9).joyNum = row;
        input->ProcessInput(0.02f);
        EXPECT_EQ(0.0f, Axis(9).GetValue());
    }
}

TEST_F(InputTest, ButtonsAndAxesCombineAxesOfOneName)
{
    // The axis scales the movement by 0.1, so 25 gives 2.5.
    input->SetMouseDelta(25.0f, 0.0f);
    input->ProcessInput(0.02f);
    EXPECT_FLOAT_EQ(2.5f, input->GetAxis("Mouse X"));    // no clamp
    EXPECT_FLOAT_EQ(2.5f, input->GetAxisRaw("Mouse X")); // non-button axes read their value

    EXPECT_FALSE(input->GetButton("Fire1"));
    input->SetKeyState(StringToKeyCode("joystick button 0"), true);
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_TRUE(input->GetButton("Submit")); // the same button serves both names
    EXPECT_FALSE(input->GetButton("Fire2"));
    EXPECT_FALSE(input->GetButton("No such axis"));
    EXPECT_EQ(0.0f, input->GetAxis("No such axis"));

    // The reset also lets go of held buttons: Fire1 reads false with no release sent and no frame
    // ended.
    input->ResetInputAxes();
    EXPECT_FALSE(input->GetButton("Fire1"));
    EXPECT_EQ(0.0f, input->GetAxis("Mouse X"));
}

TEST_F(InputTest, TouchesDriveTheMouseAndAverageOnlyTheTouchesSummed)
{
    InputTouch two[] = {Touch(100, 200), Touch(300, 400)};
    // The mouse goes to the mean of the touches, (100 + 300) / 2 = 200 and (200 + 400) / 2 = 300,
    // and two touches hold buttons 0 and 1.
    input->SimulateMouseFromTouches(0, two, 2);
    EXPECT_FLOAT_EQ(200.0f, input->GetMousePosition()[0]);
    EXPECT_FLOAT_EQ(300.0f, input->GetMousePosition()[1]);
    EXPECT_TRUE(input->GetMouseButton(0));
    EXPECT_TRUE(input->GetMouseButton(1));
    EXPECT_FALSE(input->GetMouseButton(2));
    // Needed before the next touches: a button pressed in this frame would read as held until the
    // frame ends, even after its release.
    input->InputEndFrame();

    // An indirect touch counts neither for the buttons nor for the average.
    InputTouch mixed[] = {Touch(100, 100), Touch(900, 900, 1, 1)};
    input->SimulateMouseFromTouches(0, mixed, 2);
    EXPECT_FLOAT_EQ(100.0f, input->GetMousePosition()[0]);
    EXPECT_FLOAT_EQ(100.0f, input->GetMousePosition()[1]);
    // The mean moved from 200 to 100. Had the indirect touch been counted, it would be at 500.
    EXPECT_FLOAT_EQ(-100.0f, input->GetMouseDelta()[0]);
    EXPECT_TRUE(input->GetMouseButton(0));
    EXPECT_FALSE(input->GetMouseButton(1));
    EXPECT_TRUE(input->GetKeyUp(StringToKeyCode("mouse 1")));
    input->InputEndFrame();

    // Only indirect touches, or none: the position stays.
    InputTouch indirect[] = {Touch(5, 5, 1, 1)};
    input->SimulateMouseFromTouches(0, indirect, 1);
    // A null array is fine with a count of 0.
    input->SimulateMouseFromTouches(0, nullptr, 0);
    EXPECT_FLOAT_EQ(100.0f, input->GetMousePosition()[0]);
    EXPECT_FALSE(input->GetMouseButton(0));
}

TEST_F(InputTest, ATapQueuesDownThenUpAndTheFarAwayUp)
{
    // GUI positions count from the top, so the height is needed to turn y = 20 into 480 - 20 =
    // 460.
    SetGUIScreenHeightSource([](int) { return 480; });
    InputTouch began[] = {Touch(10, 20, 0, 0, 2)};
    input->SimulateMouseFromTouches(0, began, 1);
    // The first touch moves the mouse from the origin: a move event, then the down event.
    InputEvent first;
    ASSERT_TRUE(GetInputEventQueue().PopFront(first));
    EXPECT_EQ(kInputEventMouseMove, first.type);
    InputEvent down;
    ASSERT_TRUE(GetInputEventQueue().PopFront(down));
    EXPECT_EQ(kInputEventMouseDown, down.type);
    EXPECT_EQ(0, down.pressure);
    EXPECT_FLOAT_EQ(10.0f, down.mousePosition[0]);
    EXPECT_FLOAT_EQ(460.0f, down.mousePosition[1]); // top-left origin
    EXPECT_EQ(2, down.clickCount);
    EXPECT_EQ(1.0f, down.twist);
    input->InputEndFrame();

    // The finger lifts where it went down, so no move event comes before the two up events.
    InputTouch ended[] = {Touch(10, 20, 3)};
    input->SimulateMouseFromTouches(0, ended, 1);
    InputEvent up, away;
    ASSERT_TRUE(GetInputEventQueue().PopFront(up));
    ASSERT_TRUE(GetInputEventQueue().PopFront(away));
    EXPECT_EQ(kInputEventMouseUp, up.type);
    EXPECT_EQ(kInputEventMouseUp, away.type);
    // The second up lies at the largest float on both axes, far outside any screen.
    EXPECT_EQ(FLT_MAX, away.mousePosition[0]);
    EXPECT_EQ(FLT_MAX, away.mousePosition[1]);
    EXPECT_EQ(0u, GetInputEventQueue().Size());
    // The height source is global and would otherwise stay set for later tests.
    SetGUIScreenHeightSource(nullptr);
}

TEST_F(InputTest, MovingFingersDragWithTheirButton)
{
    // The mouse already rests at the origin, so this touch queues a down event without a move
    // before it.
    InputTouch one[] = {Touch(0, 0, 0)};
    input->SimulateMouseFromTouches(0, one, 1);
    EXPECT_EQ((EventList{{kInputEventMouseDown, 0}}), Events());
    InputTouch moved[] = {Touch(5, 0)};
    input->SimulateMouseFromTouches(0, moved, 1);
    EXPECT_EQ((EventList{{kInputEventMouseDrag, 0}}), Events());

    InputTouch two[] = {Touch(10, 0), Touch(20, 0, 0)};
    input->SimulateMouseFromTouches(0, two, 2);
    // Drops the events caused by the second finger, so that the last check sees only the drag.
    Events();
    InputTouch twoMoved[] = {Touch(20, 0), Touch(30, 0)};
    input->SimulateMouseFromTouches(0, twoMoved, 2);
    // Both fingers moved, but there is one drag, for the mean going from 15 to 25, and it carries
    // button 1.
    EXPECT_EQ((EventList{{kInputEventMouseDrag, 1}}), Events());
}

TEST_F(InputTest, AxesSurviveAStreamRoundTripWithKeyNames)
{
    Axis(0).positiveButton = StringToKeyCode("f5");
    Axis(0).sensitivity = 7.0f;
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    input->TransferBinaryStreamWriter(writer);

    InputManager* other =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The new manager starts with default axes; clearing them proves that the 18 found later came
    // from the stream.
    other->GetAxes().clear();
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    // The cursor must be given its byte range before the transfer reads from it. The source covers
    // the bytes vector, which has to outlive the reading.
    reader.GetCursor().Begin(source, 0, bytes.size());
    other->TransferBinaryStreamReader(reader);
    ASSERT_EQ(18u, other->GetAxes().size());
    EXPECT_EQ(StringToKeyCode("f5"), other->GetAxes()[0].positiveButton);
    EXPECT_EQ(7.0f, other->GetAxes()[0].sensitivity);
    // This field was never changed, so a default value must survive the trip too.
    EXPECT_EQ(StringToKeyCode("a"), other->GetAxes()[0].altNegativeButton);
    EXPECT_TRUE(other->GetAxes()[10].invert);
    other->SetKeyState(StringToKeyCode("escape"), true);
    EXPECT_TRUE(other->GetButton("Cancel")); // the name hash was recomputed on reading
    DestroySingleObject(other);
}
