/*
 * Feeds text command lines to the shell and checks what they do to touches, keys, the keyboard,
 * the sensors, the screen record and the plug-in message queue. HandleShellControlCommand returns
 * whether the command name is known, so a line with bad arguments still returns true and shows its
 * refusal as a console warning. CheckShellControlCommand returns whether the line is valid,
 * reports a known name through its last argument and runs nothing. Touches and messages are queued
 * first and become visible only after a frame step or a delivery.
 */
#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/PluginMessages.h"
#include "Classes/Shell/Sensors.h"
#include "Classes/Shell/ShellHostCommands.h"
#include "Classes/Shell/TouchInput.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/String.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Classes/Shell/ShellTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The process-wide touch table and keyboard, put back afterwards.
class HostCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_SavedFrame = GetTouchInput().GetFrame();
        m_SavedAfter = GetTouchInput().afterFrame;
        // The hook runs after each touch frame; taking it off keeps these frames from reaching
        // whatever was installed there.
        GetTouchInput().afterFrame = nullptr;
        ResetInputState();
        DestroyShellKeyboard();
    }
    void TearDown() override
    {
        // Input state is shut down while the hook is still off; the saved hook and frame number go
        // back afterwards.
        ShutdownInputState();
        DestroyShellKeyboard();
        GetTouchInput().afterFrame = m_SavedAfter;
        GetTouchInput().SetFrame(m_SavedFrame);
    }
    // As a member it is in place before SetUp and restored after TearDown. 320 by 480 is taller
    // than wide, so the orientation is 1.
    ScopedShellScreen screen{320, 480};
    uint32_t m_SavedFrame = 0;
    void (*m_SavedAfter)(const TouchInput&) = nullptr;
};

TEST_F(HostCommands, TouchLinesReachTheTouchTable)
{
    // A line is key, phase, x, y and an optional time. The phase may be a word or its number, so
    // "began" and 0 mean the same, and leading spaces are skipped.
    EXPECT_TRUE(HandleShellControlCommand("touch", "1 began 10 20 0.5"));
    EXPECT_TRUE(HandleShellControlCommand("touch", " 2 0 30 40"));
    ProcessShellTouchFrame();
    ASSERT_EQ(GetTouchInput().GetTouchCount(), 2u);
    InputTouch t;
    ASSERT_TRUE(GetTouchInput().GetTouch(0, &t));
    EXPECT_FLOAT_EQ(t.position[0], 10.0f);
    // Lines count y from the top, the table from the bottom: 480 - 20 = 460.
    EXPECT_FLOAT_EQ(t.position[1], 460.0f);
    EXPECT_TRUE(HandleShellControlCommand("touch", "1 ended 10 20 0.6"));
    ProcessShellTouchFrame();
    ASSERT_TRUE(GetTouchInput().GetTouch(0, &t));
    EXPECT_EQ(t.phase, 3);
}

TEST_F(HostCommands, MalformedLinesAreRefusedWithAWarning)
{
    // Covers missing fields, an unknown phase word or number, a key that is not an integer, nan, a
    // negative time, a surplus field, a number too large to represent and trailing text.
    const char* bad[] = {
        "",          "1",          "1 began 10",  "1 flying 1 2", "1 5 1 2",     "1.5 0 1 2",
        "1 0 nan 2", "1 0 1 2 -1", "1 0 1 2 3 4", "1 0 1e999 2",  "1 0 1 2junk", "x 0 1 2",
    };
    for (const char* args : bad)
    {
        // A new capture for each line keeps an earlier warning from satisfying the check.
        ConsoleCapture console;
        EXPECT_TRUE(HandleShellControlCommand("touch", args)) << args;
        EXPECT_TRUE(console.Contains("Control command 'touch' refused")) << args;
        // The check a replay file gets before the start reads the line alike.
        bool known = false;
        EXPECT_FALSE(CheckShellControlCommand("touch", args, &known)) << args;
        EXPECT_TRUE(known) << args;
    }
    // Touches appear only after a frame step, so without it a wrongly accepted line would go
    // unnoticed.
    ProcessShellTouchFrame();
    EXPECT_EQ(GetTouchInput().GetTouchCount(), 0u);
    ConsoleCapture console;
    EXPECT_TRUE(HandleShellControlCommand("accel", "1 2"));
    EXPECT_TRUE(console.Contains("Control command 'accel' refused"));
    // An unknown name, or a null one, returns false, which sets it apart from a known command with
    // bad arguments.
    EXPECT_FALSE(HandleShellControlCommand("fly", "away"));
    EXPECT_FALSE(HandleShellControlCommand(nullptr, nullptr));
    // Starts as true so that the check has to write false itself.
    bool known = true;
    EXPECT_FALSE(CheckShellControlCommand("fly", "away", &known));
    EXPECT_FALSE(known);
    EXPECT_TRUE(CheckShellControlCommand("touch", "1 began 10 20", &known));
    EXPECT_TRUE(known);
    EXPECT_FALSE(CheckShellControlCommand("accel", "1 2", &known));
    EXPECT_TRUE(CheckShellControlCommand("done", "", &known));
    EXPECT_FALSE(CheckShellControlCommand("done", "now", &known));
    ProcessShellTouchFrame();
    EXPECT_EQ(GetTouchInput().GetTouchCount(), 0u) << "a check runs nothing";
}

// Key lines hold a named key and let it go; a line without a known key or phase is refused.
TEST_F(HostCommands, KeyLinesHoldAndReleaseNamedKeys)
{
    // Keeps the reports in a list, because the order and number of presses and releases matter
    // here.
    struct Keys final : ControllerInputSink
    {
        std::vector<std::pair<int, bool>> reports;
        void SetKeyPressed(int keyCode, bool pressed) override { reports.emplace_back(keyCode, pressed); }
        void SetJoystickAxis(int, int, float) override {}
    } keys;
    const ScopedGlobal<ControllerInputSink*> sink(&SetControllerInputSink, &keys, nullptr);
    EXPECT_TRUE(HandleShellControlCommand("key", "down a"));
    // Spaces around the name are dropped but the one inside "left ctrl" belongs to the key name.
    EXPECT_TRUE(HandleShellControlCommand("key", " down  left ctrl "));
    EXPECT_TRUE(HandleShellControlCommand("key", "up a"));
    // 97 is the character code of 'a'.
    const std::vector<std::pair<int, bool>> held = {{97, true}, {StringToKeyCode("left ctrl"), true}, {97, false}};
    EXPECT_EQ(keys.reports, held);
    // The last two have a wrong phase word and the two words in the wrong order.
    for (const char* args : {"", "down", "down nokey", "press a", "a down"})
    {
        ConsoleCapture console;
        EXPECT_TRUE(HandleShellControlCommand("key", args)) << args;
        EXPECT_TRUE(console.Contains("Control command 'key' refused")) << args;
        bool known = false;
        EXPECT_FALSE(CheckShellControlCommand("key", args, &known)) << args;
    }
    bool known = false;
    EXPECT_TRUE(CheckShellControlCommand("key", "down space", &known));
    EXPECT_EQ(keys.reports, held) << "refused lines and checks report no key";
}

TEST_F(HostCommands, KeyboardLinesTypeAndEndTheInput)
{
    TarvoKeyboardCreate(0, true, true, false, false, "", nullptr);
    RunShellQueuedKeyboardUpdate(); // nothing queued through the screen: show it directly
    TarvoKeyboardShow();
    EXPECT_TRUE(HandleShellControlCommand("text", "two\\nlines \\\\ \\t"));
    EXPECT_EQ(TarvoKeyboardGetText(), "two\nlines \\ \\t");
    EXPECT_TRUE(HandleShellControlCommand("cancel", ""));
    EXPECT_TRUE(TarvoKeyboardWasCanceled());
    ConsoleCapture console;
    // The cancel above already closed the keyboard. Null arguments count as empty, so the line is
    // accepted and only the missing keyboard is reported.
    EXPECT_TRUE(HandleShellControlCommand("done", nullptr)); // nothing shown any more: a warning
    EXPECT_TRUE(console.Contains("no on-screen keyboard is shown"));
}

TEST_F(HostCommands, AccelerometerLinesAndTheLifecycleShapes)
{
    // Samples are dropped while motion updates are off, so they must run before the line is
    // handled.
    StartMotionUpdates();
    EXPECT_TRUE(HandleShellControlCommand("accel", "0.1 0.2 -0.9 1.0"));
    EXPECT_EQ(GetAccelerationEvents().GetCount(), 1u);
    StopMotionUpdates();

    QueueApplicationPauseMessage(true);
    // Pending is asked per value: a queued pause does not count as a queued resume.
    EXPECT_TRUE(IsApplicationPauseMessagePending(true));
    EXPECT_FALSE(IsApplicationPauseMessagePending(false));
    // The lambda captures nothing, so its counter must be static. It is set to 0 separately
    // because a static keeps its value when the test is repeated in one process.
    static int sent;
    sent = 0;
    GetShellScreen().sendApplicationPause = [](bool) { ++sent; };
    // The events step sends the queued message once and takes it off the queue.
    RunShellScreenEventsStep();
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(IsApplicationPauseMessagePending(true));

    // Orientation n uses bit n - 1, so 1 | 4 allows orientations 1 and 3, and the mask 2 below
    // allows 2 but not 1.
    SetShellAutorotationMask(1 | 4);
    EXPECT_TRUE(GetShellScreen().IsOrientationEnabled(1));
    EXPECT_TRUE(GetShellScreen().IsOrientationEnabled(3));
    EXPECT_FALSE(GetShellScreen().IsOrientationEnabled(2));
    SetShellAutorotationMask(2); // NOLINT(scoped-global): a second case; the scoped screen goes with the test
    EXPECT_FALSE(GetShellScreen().IsOrientationEnabled(1));
    RequestShellOrientation(5);
    EXPECT_TRUE(GetShellScreen().autorotationRequested);
}
} // namespace

namespace ShellMessageLines
{
// Every message to any object, with its argument as text ("-" for none, "i:" integer, "f:" float,
// "s:" text).
struct MessageLineReceiver : PluginMessageQueue::Receiver
{
    std::vector<std::string> seen;
    alignas(16) char target[16] = {};
    GameObject* FindGameObject(const char* name) override
    {
        // Opens the entry that Deliver completes, so each message must be looked up before it is
        // delivered.
        seen.push_back(name);
        return reinterpret_cast<GameObject*>(target);
    }
    bool Deliver(GameObject&, const char* method, ScriptingObjectPtr argument) override
    {
        std::string value = "-";
        if (argument != nullptr)
        {
            qv::Ref<System::Object> o(argument);
            // Unboxing needs the exact type, so the class is compared first. Whatever is neither
            // an integer nor a float is cast to a string, so a new argument type needs its own
            // branch.
            if (o->GetClass() == qv::TypeOf<int32_t>())
                value = "i:" + std::to_string(qv::Unbox<int32_t>(o));
            else if (o->GetClass() == qv::TypeOf<float>())
                value = "f:" + std::to_string(qv::Unbox<float>(o));
            else
                value =
                    "s:" +
                    std::string(ScriptingStringObjectToCoreString(static_cast<ScriptingStringPtr>(argument)).c_str());
        }
        // Appends to the entry made by FindGameObject; back() on an empty list would be undefined.
        seen.back() += std::string(".") + method + " " + value;
        return true;
    }
};

TEST(ShellMessageLines, MessageLinesQueuePluginMessagesWithTypedArguments)
{
    // A message left over from an earlier test would otherwise end up in the receiver and break
    // the exact comparison.
    GetPluginMessageQueue().Deliver(nullptr);
    EXPECT_TRUE(HandleShellControlCommand("message", "LevelLoader NewGame"));
    EXPECT_TRUE(HandleShellControlCommand("message", " LevelLoader  SetCurrentSlot 0 "));
    // The argument is the rest of the line, inner spaces included.
    EXPECT_TRUE(HandleShellControlCommand("message", "LevelLoader AddCheckpoint Hall of Mirrors"));
    // The argument's type follows from its text: a whole integer, else a whole number with a
    // fraction, else text. So -3 is an integer, 2.5 a float and 12abc stays text.
    EXPECT_TRUE(HandleShellControlCommand("message", "Volume Set 2.5"));
    EXPECT_TRUE(HandleShellControlCommand("message", "Volume Set -3"));
    EXPECT_TRUE(HandleShellControlCommand("message", "Volume Set 12abc"));
    MessageLineReceiver receiver;
    GetPluginMessageQueue().Deliver(&receiver);
    const std::vector<std::string> expected = {
        "LevelLoader.NewGame -",
        "LevelLoader.SetCurrentSlot i:0",
        "LevelLoader.AddCheckpoint s:Hall of Mirrors",
        "Volume.Set f:2.500000",
        "Volume.Set i:-3",
        "Volume.Set s:12abc",
    };
    EXPECT_EQ(receiver.seen, expected);
    bool known = false;
    EXPECT_FALSE(CheckShellControlCommand("message", "LevelLoader", &known));
    EXPECT_TRUE(known);
    EXPECT_FALSE(CheckShellControlCommand("message", "", &known));
    EXPECT_TRUE(CheckShellControlCommand("message", "A B", &known));
    // The valid "A B" line was only checked, so it must not have been queued.
    EXPECT_EQ(GetPluginMessageQueue().GetCount(), 0u);
    ConsoleCapture console;
    // A refused message line names the expected form in its warning and queues nothing.
    EXPECT_TRUE(HandleShellControlCommand("message", "OnlyObject"));
    EXPECT_NE(console.Text().find("expected \"message OBJECT METHOD [ARGUMENT]\""), std::string::npos);
    EXPECT_EQ(GetPluginMessageQueue().GetCount(), 0u);
}
} // namespace ShellMessageLines
