/*
 * Drives the on-screen keyboard through its shell functions, with host calls taking the place of a
 * player's typing, Done and Cancel. A request configures the single keyboard object at once, but
 * the keyboard appears only with a show call or the queued update, and typed text is refused until
 * then. Text, selection and the done and cancelled states are read back from that object. The last
 * test makes the same journey from the engine's request object.
 */
#include "Classes/Shell/Keyboard.h"
#include "Classes/Shell/ScreenManagerShell.h"
#include "Tests/Classes/Shell/ShellTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
// Every test starts without a keyboard instance and leaves none behind.
class Keyboard : public ::testing::Test
{
  protected:
    void SetUp() override { DestroyShellKeyboard(); }
    void TearDown() override { DestroyShellKeyboard(); }
    // As a member it is built before SetUp and destroyed after TearDown, so a screen exists
    // whenever the keyboard is destroyed.
    ScopedShellScreen screen;
};

TEST_F(Keyboard, QueriesWithoutAKeyboardAnswerNothing)
{
    EXPECT_FALSE(TarvoKeyboardExists());
    EXPECT_FALSE(TarvoKeyboardIsActive());
    EXPECT_FALSE(TarvoKeyboardIsDone());
    EXPECT_FALSE(TarvoKeyboardWasCanceled());
    // Starting from -1 shows that the call writes both values even without a keyboard.
    int32_t location = -1, length = -1;
    TarvoKeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    // Show and Hide must do nothing here; neither may create a keyboard on the way.
    TarvoKeyboardShow();
    TarvoKeyboardHide();
    EXPECT_FALSE(TarvoKeyboardExists());
    ConsoleCapture console;
    EXPECT_FALSE(TarvoKeyboardHostText("a"));
    EXPECT_TRUE(console.Contains("no on-screen keyboard is shown"));
}

// Being active and being shown are separate: queueing makes the keyboard active, running the
// queued update shows it. Typed text is added after the initial text.
TEST_F(Keyboard, ConfiguredAtOnceShownAtTheNextRepaintThenTypedAndDone)
{
    ShellScreen& s = GetShellScreen();
    s.QueueKeyboardUpdate(0, true, false, false, false, "Hi", "name");
    ASSERT_TRUE(TarvoKeyboardExists());
    EXPECT_TRUE(TarvoKeyboardIsActive());
    EXPECT_FALSE(GetShellKeyboard().IsShown());
    EXPECT_FALSE(TarvoKeyboardHostText("x")); // not shown yet

    s.RunQueuedKeyboardUpdate();
    EXPECT_TRUE(GetShellKeyboard().IsShown());
    EXPECT_FALSE(s.IsKeyboardUpdatePending());
    EXPECT_TRUE(TarvoKeyboardHostText(" there"));
    EXPECT_EQ(TarvoKeyboardGetText(), "Hi there");
    int32_t location = 0, length = 0;
    TarvoKeyboardGetSelection(&location, &length);
    // "Hi" and " there" make 8 units, and the caret stands behind them with nothing selected.
    EXPECT_EQ(location, 8);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(GetShellKeyboard().GetPlaceholder(), "name");

    EXPECT_TRUE(TarvoKeyboardHostDone());
    EXPECT_TRUE(TarvoKeyboardIsDone());
    EXPECT_FALSE(TarvoKeyboardWasCanceled());
    // The text stays readable after Done, so the game can fetch it late.
    EXPECT_EQ(TarvoKeyboardGetText(), "Hi there");

    // A second request starts over.
    s.QueueKeyboardUpdate(0, true, false, false, false, nullptr, nullptr);
    EXPECT_FALSE(TarvoKeyboardIsDone());
    EXPECT_EQ(TarvoKeyboardGetText(), "");
}

// Typing makes "started", and cancelling brings back "start". A cancelled keyboard also counts as
// done, so a caller has to ask about cancelling separately.
TEST_F(Keyboard, CancelRevertsToTheInitialText)
{
    TarvoKeyboardCreate(0, true, false, false, false, "start", nullptr);
    TarvoKeyboardShow();
    EXPECT_TRUE(TarvoKeyboardHostText("ed"));
    EXPECT_TRUE(TarvoKeyboardHostCancel());
    EXPECT_TRUE(TarvoKeyboardIsDone());
    EXPECT_TRUE(TarvoKeyboardWasCanceled());
    EXPECT_EQ(TarvoKeyboardGetText(), "start");
    EXPECT_FALSE(TarvoKeyboardHostText("more")); // hidden now
}

// Columns 1 to 3 are the request and the other four the expected traits. Switching autocorrection
// off gives 1, not 0, and an alert keyboard has appearance 1. Type 42 falls back to 0.
TEST_F(Keyboard, TraitsFollowTheRequest)
{
    struct Case
    {
        int32_t type;
        bool autocorrection, alert;
        int32_t platformType, capitalization, autocorrectionType, appearance;
    };
    const Case cases[] = {
        {0, true, false, 0, 2, 0, 0}, {3, false, true, 3, 0, 1, 1},  // URL: no capitals
        {7, true, false, 7, 0, 0, 0},                                // e-mail: no capitals
        {4, true, false, 4, 2, 0, 0}, {42, true, false, 0, 2, 0, 0}, // unknown types are the default keyboard
    };
    for (const Case& c : cases)
    {
        TarvoKeyboardCreate(c.type, c.autocorrection, false, true, c.alert, "", nullptr);
        // Fetched again for each row, after the create call that reconfigures the keyboard.
        const ShellKeyboard& k = GetShellKeyboard();
        EXPECT_EQ(k.GetKeyboardType(), c.platformType) << c.type;
        EXPECT_EQ(k.GetAutocapitalization(), c.capitalization) << c.type;
        EXPECT_EQ(k.GetAutocorrectionType(), c.autocorrectionType) << c.type;
        EXPECT_EQ(k.GetKeyboardAppearance(), c.appearance) << c.type;
        EXPECT_TRUE(k.IsSecure());
    }
}

// The wish to hide the input is kept apart from any keyboard: it is set before one exists and is
// applied when a fitting one is shown.
TEST_F(Keyboard, HiddenInputOnlyForKeyboardsWithATextField)
{
    TarvoKeyboardSetInputHidden(true);
    TarvoKeyboardCreate(0, true, false, false, false, "", nullptr);
    TarvoKeyboardShow();
    EXPECT_TRUE(GetShellKeyboard().IsInputHidden());
    EXPECT_EQ(GetShellKeyboard().GetReturnKeyType(), 9);
    EXPECT_TRUE(GetShellKeyboard().IsEditViewHidden());

    TarvoKeyboardCreate(4, true, false, false, false, "", nullptr); // number pad
    TarvoKeyboardShow();
    // The wish is still set, but this type keeps its input visible, and the return key goes from 9
    // to 0 with it.
    EXPECT_FALSE(GetShellKeyboard().IsInputHidden());
    EXPECT_EQ(GetShellKeyboard().GetReturnKeyType(), 0);

    // Applied at once while active.
    TarvoKeyboardCreate(0, true, false, false, false, "", nullptr);
    TarvoKeyboardShow();
    TarvoKeyboardSetInputHidden(false);
    EXPECT_FALSE(GetShellKeyboard().IsInputHidden());
}

// Decoding has to cope with any bytes: malformed or cut sequences count as ordinary text. A digit
// alone is no emoji, but followed by the enclosing keycap it is.
TEST_F(Keyboard, EmojiAreRefusedOtherTextIsTaken)
{
    struct Case
    {
        const char* text;
        bool emoji;
    };
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", true}, // U+1F600
        {"1\xE2\x83\xA3", true},    // 1 + combining enclosing keycap
        {"\xC2\xA9", true},         // U+00A9
        {"\xE2\x98\x80", true},     // U+2600
        {"\xC3\xA9", false},        // U+00E9
        {"plain text", false},
        {"\xF0\x90\x80\x80", false},      // U+10000, outside the pictograph planes
        {"\xFF\xFE broken utf-8", false}, // malformed bytes are no emoji
        {"\xE2\x83", false},              // cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContainsEmoji(c.text), c.emoji) << c.text;

    // The third argument allows several lines, so the line break below is kept as text.
    TarvoKeyboardCreate(0, true, true, false, false, "", nullptr);
    TarvoKeyboardShow();
    // The refused text adds nothing, as the full comparison below shows.
    EXPECT_FALSE(TarvoKeyboardHostText("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(TarvoKeyboardHostText("caf\xC3\xA9\nline"));
    EXPECT_EQ(TarvoKeyboardGetText(), "caf\xC3\xA9\nline");
    int32_t location = 0, length = 0;
    TarvoKeyboardGetSelection(&location, &length);
    // Three letters, the accented one, the break and "line" make 9, although the text has 10
    // bytes.
    EXPECT_EQ(location, 9); // UTF-16 units
}

// Without multiline, a line break inside the typed text works like Done: what stands before it is
// kept, the rest is dropped.
TEST_F(Keyboard, ReturnEndsASingleLineInput)
{
    TarvoKeyboardCreate(0, true, false, false, false, "", nullptr);
    TarvoKeyboardShow();
    EXPECT_TRUE(TarvoKeyboardHostText("ok\nignored"));
    EXPECT_TRUE(TarvoKeyboardIsDone());
    EXPECT_EQ(TarvoKeyboardGetText(), "ok");
}

// The system hides the keyboard during a rotation too, and that must not end the input. Only after
// the rotation is finished does a hide make it inactive.
TEST_F(Keyboard, SystemHideFollowsTheInputUnlessRotating)
{
    TarvoKeyboardCreate(0, true, false, false, false, "", nullptr);
    ShellKeyboard& k = GetShellKeyboard();
    k.StartReorientation();
    k.SystemHideKeyboard();
    EXPECT_TRUE(k.IsActive());
    k.FinishReorientation();
    k.SystemHideKeyboard();
    EXPECT_FALSE(k.IsActive()); // never shown
}
} // namespace

namespace
{
// The fixture is visible here because unnamed namespaces in one source file are the same
// namespace.
TEST_F(Keyboard, TheEngineSideObjectKeepsItsRequestAndReadsTheShellKeyboard)
{
    EXPECT_FALSE(TouchScreenKeyboardRequest::IsActive());
    EXPECT_EQ(TouchScreenKeyboardRequest::GetText(), "");
    EXPECT_FALSE(TouchScreenKeyboardRequest::CanGetSelection());
    EXPECT_FALSE(TarvoKeyboardExists()); // the queries made none

    // The request is active and its text readable at once, while showing still waits for the
    // queued update.
    TouchScreenKeyboardRequest request("abc", 3, false, true, false, true, "url");
    EXPECT_EQ(request.GetType(), 3);
    EXPECT_FALSE(request.GetAutocorrection());
    EXPECT_TRUE(request.GetMultiline());
    EXPECT_TRUE(request.GetAlert());
    EXPECT_EQ(request.GetPlaceholder(), "url");
    EXPECT_TRUE(TouchScreenKeyboardRequest::IsActive());
    EXPECT_TRUE(GetShellScreen().IsKeyboardUpdatePending());
    EXPECT_TRUE(TouchScreenKeyboardRequest::CanGetSelection());
    EXPECT_EQ(TouchScreenKeyboardRequest::GetText(), "abc");
    TouchScreenKeyboardRequest::SetActive(false); // scene loading hides it
    EXPECT_TRUE(TouchScreenKeyboardRequest::IsDone());
    // Destroying the request clears its own stored values, here the placeholder.
    request.Destroy();
    EXPECT_EQ(request.GetPlaceholder(), "");
}
} // namespace
