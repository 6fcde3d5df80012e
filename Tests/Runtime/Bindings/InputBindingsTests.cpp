// Input as scripts see it: keys, buttons, axes and text from an input manager of the test's own,
// touches, samples, the keyboard and movies from a stand-in shell.
#include "Managed/TarvoEngine/Input.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ManagedInputTest
{
using TarvoEngine::Input;
using TarvoEngine::KeyCode;
using TarvoEngine::TouchScreenKeyboard;
using TarvoEngine::TouchScreenKeyboardType;

namespace
{
// The bool exists only so that this call runs during static initialisation, which puts the
// InputManager class on the suite's list before a test starts.
const bool s_InputClasses = AddSuiteClassList(&RegisterClass_InputManager);

// A null pointer stays a null managed reference instead of becoming an empty string, so a test can
// pass null and "" as two different arguments.
qv::Ref<System::String> Text(const char* s)
{
    return s != nullptr ? System::String::FromUtf8(s) : nullptr;
}

template <class F> std::string Raised(F&& f)
{
    return ManagedExceptionText(qv::Catch(f).get());
}

// The stand-in shell: its touches and samples, and what scripts asked of it, in order.
std::vector<InputTouch> g_Touches;
// One sample is x, y and z acceleration followed by the delta time: {0.0f, 1.0f, 0.0f, 0.016f}
// reads back with a deltaTime of 0.016.
std::vector<std::array<float, 4>> g_Samples;
// Makes getTouch fail while touchCount still reports the full list, which separates a failed fetch
// from an index that is out of range.
bool g_RefuseTouches = false;
std::vector<std::string> g_Asked;
// Written by keyboardShow and keyboardHide alone, apart from the reset in SetUp. keyboardIsDone
// reports its inverse.
bool g_KeyboardActive = false;
// One text is shared by all keyboards a test opens, so a later create overwrites what an earlier
// one put here.
std::string g_KeyboardText;

// The lambdas capture nothing and work on the namespace's g_ variables, so a test changes the
// shell's answers by assigning those variables, even after the queries are installed.
ScriptingShellQueries ShellQueries()
{
    ScriptingShellQueries q{};
    q.touchCount = [] { return g_Touches.size(); };
    q.getTouch = [](size_t index, InputTouch* out)
    {
        // A refusal returns before *out is written, so the caller's touch keeps what it held.
        if (g_RefuseTouches || index >= g_Touches.size())
            return false;
        *out = g_Touches[index];
        return true;
    };
    q.accelerationEventCount = [] { return g_Samples.size(); };
    q.getAccelerationEvent = [](size_t index, float* out)
    {
        if (index >= g_Samples.size())
            return false;
        // Writes four floats, so the caller's buffer must have room for the delta time as well as
        // the three axes.
        std::memcpy(out, g_Samples[index].data(), sizeof(float) * 4);
        return true;
    };
    q.startMotionUpdates = [] { g_Asked.push_back("start motion"); };
    q.stopMotionUpdates = [] { g_Asked.push_back("stop motion"); };
    q.keyboardCreate = [](int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                          const char* placeholder)
    {
        // The bools print as 0 or 1 in parameter order: autocorrection, multiline, secure, alert.
        // "0101" thus means multiline and alert. Both strings must be non-null here, because they
        // are appended to a std::string.
        g_Asked.push_back("create " + std::to_string(type) + " " + std::to_string(autocorrection) +
                          std::to_string(multiline) + std::to_string(secure) + std::to_string(alert) + " '" + text +
                          "' '" + placeholder + "'");
        g_KeyboardText = text;
    };
    q.keyboardShow = []
    {
        g_Asked.push_back("show");
        g_KeyboardActive = true;
    };
    q.keyboardHide = []
    {
        g_Asked.push_back("hide");
        g_KeyboardActive = false;
    };
    q.keyboardSetText = [](const char* text) { g_KeyboardText = text; };
    q.keyboardGetText = [] { return core::string(g_KeyboardText.c_str()); };
    q.keyboardIsActive = [] { return g_KeyboardActive; };
    q.keyboardIsDone = [] { return !g_KeyboardActive; };
    q.keyboardWasCanceled = [] { return false; };
    q.keyboardExists = [] { return true; };
    // A fixed answer, a caret at 2 with nothing selected, lets a test recognise a selection that
    // came from the shell.
    q.keyboardGetSelection = [](int32_t* location, int32_t* length)
    {
        *location = 2;
        *length = 0;
    };
    q.playFullScreenMovie = [](const char* path, float r, float g, float b, float a, int control, int scaling)
    {
        char text[160];
        // Four decimals are enough to tell a colour rounded to eight bits from the raw value:
        // 26/255 prints as 0.1020, where 0.1 would print as 0.1000.
        snprintf(text, sizeof text, "movie %s %.4f %.4f %.4f %.4f %d %d", path, r, g, b, a, control, scaling);
        g_Asked.push_back(text);
    };
    return q;
}

// Fields not set here stay as value initialisation leaves them. The phase is the raw number
// scripts see as TouchPhase; 3 reads back as Ended.
InputTouch MakeTouch(int32_t finger, float x, float y, int32_t phase)
{
    InputTouch t{};
    t.fingerId = finger;
    t.position[0] = x;
    t.position[1] = y;
    t.phase = phase;
    t.tapCount = 1;
    t.pressure = 1.0f;
    return t;
}

class ManagedInput : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        input = static_cast<InputManager*>(
            Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The manager has to exist before it can be installed, so this follows Produce.
        installed.emplace(kInputManager, input);
        // These variables outlive a single test, so touches, samples or log entries left by one
        // would otherwise show up in the next one's expectations.
        g_Touches.clear();
        g_Samples.clear();
        g_Asked.clear();
        g_RefuseTouches = false;
        g_KeyboardActive = false;
        g_KeyboardText.clear();
    }
    void TearDown() override
    {
        // Uninstall before destroying, so that the manager slot does not refer to a deleted object
        // while the base fixture tears down.
        installed.reset();
        DestroySingleObject(input);
        QueryFixture::TearDown();
    }
    InputManager* input = nullptr;
    // Optional because the manager it installs is only created in SetUp, after the fixture's
    // members are constructed, and because TearDown must end the installation at a chosen moment.
    std::optional<ScopedManager> installed;
    ScopedGlobal<ScriptingShellQueries> queries{&SetScriptingShellQueries, ShellQueries(), GetScriptingShellQueries()};
};
} // namespace

// Pins the edges of the accepted ranges. Key codes 0 and 569 pass while -1 and 570 raise; mouse
// button 6 passes while -1 and 7 raise. Key names are case sensitive ("space" is known, "Space" is
// not), and a null name gives the same message as an empty one.
TEST_F(ManagedInput, KeyCodesNamesAndButtonsAreCheckedBeforeTheyAreRead)
{
    struct Case
    {
        const char* what;
        // Calls expected to return carry their own EXPECT_FALSE; calls expected to raise ignore
        // the result, since there is none.
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"GetKey(0)", [] { EXPECT_FALSE(Input::GetKey(KeyCode::None)); }, "<none>"},
        {"GetKeyDown(0)", [] { EXPECT_FALSE(Input::GetKeyDown(KeyCode::None)); }, "<none>"},
        {"GetKeyUp(0)", [] { EXPECT_FALSE(Input::GetKeyUp(KeyCode::None)); }, "<none>"},
        {"GetKey(569)", [] { EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(569))); }, "<none>"},
        {"GetKey(570)", [] { Input::GetKey(static_cast<KeyCode>(570)); }, "ArgumentException: Invalid KeyCode enum."},
        {"GetKey(-1)", [] { Input::GetKey(static_cast<KeyCode>(-1)); }, "ArgumentException: Invalid KeyCode enum."},
        {"GetKeyDown(570)", [] { Input::GetKeyDown(static_cast<KeyCode>(570)); },
         "ArgumentException: Invalid KeyCode enum."},
        {"GetKeyUp(-1)", [] { Input::GetKeyUp(static_cast<KeyCode>(-1)); }, "ArgumentException: Invalid KeyCode enum."},
        {"GetKey(\"\")", [] { Input::GetKey(Text("")); }, "ArgumentException: Input Key named:  is unknown"},
        {"GetKey(null)", [] { Input::GetKey(Text(nullptr)); }, "ArgumentException: Input Key named:  is unknown"},
        {"GetKeyDown(\"Space\")", [] { Input::GetKeyDown(Text("Space")); },
         "ArgumentException: Input Key named: Space is unknown"},
        {"GetKey(\"space\")", [] { EXPECT_FALSE(Input::GetKey(Text("space"))); }, "<none>"},
        {"GetMouseButton(7)", [] { Input::GetMouseButton(7); }, "ArgumentException: Invalid mouse button index."},
        {"GetMouseButtonDown(-1)", [] { Input::GetMouseButtonDown(-1); },
         "ArgumentException: Invalid mouse button index."},
        {"GetMouseButtonUp(6)", [] { EXPECT_FALSE(Input::GetMouseButtonUp(6)); }, "<none>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Raised(c.call), c.raised);
    }
}

// Pressing and releasing Space before InputEndFrame must leave GetKey, GetKeyDown and GetKeyUp all
// true in that frame, or a tap shorter than a frame would be lost to scripts that poll.
TEST_F(ManagedInput, AKeyThatWentDownAndUpWithinAFrameReadsDownForThatFrame)
{
    // 569 is the highest code the range check lets through, so this shows that its state is stored
    // and read too.
    input->SetKeyState(569, true);
    input->SetKeyState(32, true);
    input->SetKeyState(32, false);
    input->SetKeyState(InputManager::kMouseButton0, true);
    EXPECT_TRUE(Input::GetKey(static_cast<KeyCode>(569)));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(Text("space")));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::get_anyKey());
    // Ending the frame drops the down and up edges but keeps what is still held: Space was
    // released and reads false, while mouse button 0 was never released and stays true.
    input->InputEndFrame();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    // Mouse buttons are also key codes: the press made through kMouseButton0 is looked up here as
    // KeyCode::Mouse0, and its down edge is gone although the button is held.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Mouse0));
    EXPECT_TRUE(Input::GetMouseButton(0));
}

// An unknown axis name quietly gives 0 or false, unlike an unknown key name, which raises.
TEST_F(ManagedInput, AxesByNameTheMouseAndComposition)
{
    EXPECT_EQ(Input::GetAxis(Text("No such axis")), 0.0f);
    EXPECT_FALSE(Input::GetButton(Text("No such axis")));
    // The freshly produced manager already has a "Jump" axis that the space key drives, so no axis
    // is set up here.
    input->SetKeyState(StringToKeyCode("space"), true);
    EXPECT_TRUE(Input::GetButton(Text("Jump")));
    EXPECT_TRUE(Input::GetButtonDown(Text("Jump")));
    input->SetMousePosition(12.0f, 34.0f);
    input->SetMouseScrollDelta(0.0f, -2.0f);
    const TarvoEngine::Vector3 mouse = Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 12.0f);
    EXPECT_EQ(mouse.y, 34.0f);
    // The mouse position is two-dimensional; scripts receive it as a Vector3 whose z is 0.
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, -2.0f);
    // Feeding a position and a scroll delta does not by itself make a mouse present.
    EXPECT_FALSE(Input::get_mousePresent());
    Input::set_imeCompositionMode(TarvoEngine::IMECompositionMode::Off);
    // The enum reaches the manager as its plain number, and Off is 2.
    EXPECT_EQ(input->imeCompositionMode, 2);
    Input::set_compositionCursorPos(TarvoEngine::Vector2{3.0f, 4.0f});
    EXPECT_EQ(Input::get_compositionCursorPos().y, 4.0f);
    EXPECT_EQ(Input::get_inputString()->ToUtf8(), "");
}

TEST_F(ManagedInput, TouchesAreCopiesAndAnIndexAtTheCountIsRefused)
{
    EXPECT_EQ(Input::get_touches()->Length(), 0);
    // With no touches the count is 0, so even index 0 is already at the count and is refused.
    EXPECT_EQ(Raised([] { Input::GetTouch(0); }), "ArgumentException: Index out of bounds.");
    g_Touches = {MakeTouch(3, 10.0f, 20.0f, 0), MakeTouch(5, 30.0f, 40.0f, 3)};
    qv::Ref<qv::Array<TarvoEngine::Touch>> touches = Input::get_touches();
    // Changes the shell's touch after the array was fetched. The array must still say 10, which
    // proves that scripts hold copies.
    g_Touches[0].position[0] = 99.0f;
    ASSERT_EQ(touches->Length(), 2);
    EXPECT_EQ((*touches)[0].get_fingerId(), 3);
    EXPECT_EQ((*touches)[0].get_position().x, 10.0f);
    EXPECT_EQ((*touches)[1].get_phase(), TarvoEngine::TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).get_tapCount(), 1);
    EXPECT_EQ(Raised([] { Input::GetTouch(2); }), "ArgumentException: Index out of bounds.");
    EXPECT_EQ(Raised([] { Input::GetTouch(-1); }), "ArgumentException: Index out of bounds.");
    // Index 0 is now within the count, so the range check passes and the fetch itself fails. That
    // gives a different exception from a bad index.
    g_RefuseTouches = true;
    EXPECT_EQ(Raised([] { Input::GetTouch(0); }), "TarvoException: Internal error.");
}

TEST_F(ManagedInput, AccelerationSamplesAndTheGyroscope)
{
    g_Samples = {{0.5f, 0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.016f}};
    qv::Ref<qv::Array<TarvoEngine::AccelerationEvent>> events = Input::get_accelerationEvents();
    ASSERT_EQ(events->Length(), 2);
    EXPECT_EQ((*events)[0].get_acceleration().z, -1.0f);
    EXPECT_EQ((*events)[1].get_deltaTime(), 0.016f);
    EXPECT_EQ(Raised([] { Input::GetAccelerationEvent(2); }), "ArgumentException: Index out of bounds.");

    qv::Ref<TarvoEngine::Gyroscope> gyro = Input::get_gyro();
    // The getter must hand out the same object each time, not a new wrapper per call.
    EXPECT_EQ(gyro.get(), Input::get_gyro().get());
    gyro->set_enabled(true);
    // A gyroscope built with another index still reaches the shell's stop call, so enabling and
    // disabling do not depend on which wrapper is used.
    qv::New<TarvoEngine::Gyroscope>(7)->set_enabled(false);
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"start motion", "stop motion"}));
}

TEST_F(ManagedInput, TheKeyboardPacksItsArgumentsAndADestroyedOneReadsNeutral)
{
    qv::Ref<TouchScreenKeyboard> keyboard =
        TouchScreenKeyboard::Open(Text("hi"), TouchScreenKeyboardType::URL, false, true, false, true, Text("name"));
    qv::Ref<TouchScreenKeyboard> shortForm =
        TouchScreenKeyboard::Open(Text(""), TouchScreenKeyboardType::Default, true);
    // Each Open creates and then shows. The first row shows URL as 3 and multiline and alert set;
    // the short form leaves the last three flags off and passes empty strings, not null.
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"create 3 0101 'hi' 'name'", "show", "create 0 1000 '' ''", "show"}));
    EXPECT_TRUE(keyboard->get_active());
    keyboard->set_text(Text("typed"));
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "typed");
    EXPECT_EQ(keyboard->get_selection().start, 2);
    EXPECT_TRUE(TouchScreenKeyboard::get_isSupported());

    keyboard->Destroy();
    // The second Destroy must do no harm, since scripts may destroy a keyboard more than once.
    keyboard->Destroy();
    EXPECT_EQ(keyboard->GetNativeKeyboard(), qv::IntPtr{});
    // The shell still holds "typed" and still counts as active, so the empty text and the false
    // below come from the destroyed wrapper and not from the shell.
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "");
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    // Neither setter may reach the shell any more. A forwarded set_active(false) would have called
    // keyboardHide and cleared g_KeyboardActive; a forwarded set_text would have replaced "typed".
    keyboard->set_active(false);
    keyboard->set_text(Text("lost"));
    EXPECT_EQ(g_KeyboardText, "typed");
    EXPECT_TRUE(TouchScreenKeyboard::get_visible());
    EXPECT_TRUE(keyboard->get_canGetSelection());
    // The finalizer frees a request nobody destroyed.
    shortForm->Finalize();
    EXPECT_EQ(shortForm->GetNativeKeyboard(), qv::IntPtr{});
}

TEST_F(ManagedInput, AMovieGetsItsColourInEightBitStepsAndAnEmptyPathPlaysNothing)
{
    using TarvoEngine::FullScreenMovieControlMode;
    using TarvoEngine::FullScreenMovieScalingMode;
    // An empty path still returns true, yet leaves no entry in g_Asked: the final comparison finds
    // only the second movie.
    EXPECT_TRUE(TarvoEngine::Handheld::PlayFullScreenMovie(
        Text(""), TarvoEngine::Color{0, 0, 0, 1}, FullScreenMovieControlMode::Full, FullScreenMovieScalingMode::None));
    // Out-of-range channels are clamped, 2.0 to 1 and -1.0 to 0. Then 0.1 * 255 = 25.5 rounds to
    // 26, and 26 / 255 = 0.10196 prints as 0.1020.
    EXPECT_TRUE(TarvoEngine::Handheld::PlayFullScreenMovie(Text("intro.mp4"), TarvoEngine::Color{2.0f, 0.1f, -1.0f, 1},
                                                           FullScreenMovieControlMode::Hidden,
                                                           FullScreenMovieScalingMode::AspectFit));
    // The two trailing numbers are the control and scaling modes as the shell receives them:
    // Hidden is 3 and AspectFit is 1.
    EXPECT_EQ(g_Asked, (std::vector<std::string>{"movie intro.mp4 1.0000 0.1020 0.0000 1.0000 3 1"}));
}
} // namespace ManagedInputTest
