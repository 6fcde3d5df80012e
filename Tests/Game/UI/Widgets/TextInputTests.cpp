// Text fields: typing through the event camera's input message (submit keys, Control, line breaks,
// Backspace over a surrogate pair, the length cut), the validator's rules, what the label shows
// (default text, caret, password mask, the right-anchored tail of a long line and its restore), the
// submit sequence, the on-screen keyboard path of the phone platform through the shell's keyboard
// stand-in (typed text, done, as the replay's "text" and "done" lines drive it), the saved field in
// the preferences, and the event listener and the relay component.
#include "Classes/Shell/Keyboard.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Platform/Qorvex/Box.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"
#include "Tests/Game/UI/Widgets/FontTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest::TextInputSuite
{
using Game::ForwardEvents;
using Game::InputValidator;
using Game::LabelWidget;
using Game::SavedTextInputWidget;
using Game::TextInputWidget;
using Game::WidgetEventListener;
using TarvoEngine::Color;
using TarvoEngine::GameObject;

// One list shared by all probes and by the callbacks in the tests, so entries from different
// objects keep their relative order. It outlives a single test, which is why SetUp empties it.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Notes the messages its object hears as "<object> <message>[ <argument>]"; a submit message names
// the field submitting while it arrives.
class TextFieldProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextFieldProbe, TarvoEngine::GameBehaviour)
  public:
    // The argument is dropped, so a change reads just "Field OnInputChanged" whatever the new text
    // is.
    void OnInputChanged(qv::Ref<System::Object>) { Note("OnInputChanged"); }
    void OnSubmit(qv::Ref<System::String> text)
    {
        // Read while the message is being handled, because the field resets this shared reference
        // once the submit is over. With no live field the " by ..." part is left out.
        qv::Ref<TextInputWidget> by = TextInputWidget::S().submitting;
        Note("OnSubmit " + text->ToUtf8() +
             (qv::IsLive(by.get()) ? " by " + by->get_gameObject()->get_name()->ToUtf8() : ""));
    }
    void OnClick() { Note("OnClick"); }
    void OnPress(bool on) { Note(on ? "OnPress True" : "OnPress False"); }
    void OnKey(int32_t key) { Note("OnKey " + std::to_string(key)); }

  private:
    void Note(const std::string& what) { Heard().push_back(get_gameObject()->get_name()->ToUtf8() + " " + what); }
};

// Holds the last composition mode the field asked for. It is a function-local static because the
// plain function pointer installed for the engine call cannot carry state of its own.
int32_t& ImeMode()
{
    static int32_t mode = 0;
    return mode;
}
void SetImeMode(TarvoEngine::IMECompositionMode mode)
{
    ImeMode() = static_cast<int32_t>(mode);
}
// Reports that no composition is under way, so label texts in these tests consist of typed text,
// mask and caret alone.
qv::Ref<System::String> NoComposition()
{
    return System::String::Empty();
}
TarvoEngine::Vector2& ImeCursor()
{
    static TarvoEngine::Vector2 at{};
    return at;
}
// The reference parameter follows the signature of the engine call it replaces, since
// ScopedInternalCall is typed on that call.
void SetImeCursor(TarvoEngine::Vector2& at)
{
    ImeCursor() = at;
}

// The camera's mask is 1 << 5, so fields and their labels are put on this layer to belong to that
// camera.
constexpr int32_t kFieldLayer = 5;

// Fixture that replaces the shell's keyboard and preference queries and three input-method calls
// for the length of one test, then builds the event camera and font that MakeField relies on.
// Tests drive fields either directly through OnInput or Update, or through a whole camera frame.
class TextInputTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        // The initialiser of a static local runs once per process, so the probe type is registered
        // once however many tests use the fixture.
        static const bool registered = []
        {
            qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), TextFieldProbe::s_Type);
            return true;
        }();
        (void)registered;
        // These containers and the composition mode are process-wide, so leftovers from an earlier
        // test would spoil the exact counts and lists compared below.
        Heard().clear();
        LogLines().clear();
        UiPreferences().clear();
        ImeMode() = 0;
        // Starting without a keyboard makes a later non-null GetShellKeyboardIfExists mean that
        // the field under test opened it.
        DestroyShellKeyboard();
        // The preferences over the suite's map, the keyboard over the shell's stand-in.
        ScriptingShellQueries q = UiShellQueries();
        q.keyboardCreate = &TarvoKeyboardCreate;
        q.keyboardShow = &TarvoKeyboardShow;
        q.keyboardHide = &TarvoKeyboardHide;
        q.keyboardSetText = &TarvoKeyboardSetText;
        q.keyboardGetText = &TarvoKeyboardGetText;
        q.keyboardIsActive = &TarvoKeyboardIsActive;
        q.keyboardIsDone = &TarvoKeyboardIsDone;
        q.keyboardWasCanceled = &TarvoKeyboardWasCanceled;
        q.keyboardExists = &TarvoKeyboardExists;
        q.keyboardSetInputHidden = &TarvoKeyboardSetInputHidden;
        q.keyboardGetSelection = &TarvoKeyboardGetSelection;
        // The query table is swapped as a whole, so it is completed first: a copy of the suite's
        // table with the keyboard entries overwritten. The value being replaced is passed along so
        // that it can be put back.
        m_Queries.emplace(&SetScriptingShellQueries, q, GetScriptingShellQueries());
        m_Ime.emplace(TarvoEngine::icall::Input_set_imeCompositionMode, &SetImeMode);
        m_Composition.emplace(TarvoEngine::icall::Input_get_compositionString, &NoComposition);
        m_Cursor.emplace(TarvoEngine::icall::Input_INTERNAL_set_compositionCursorPos, &SetImeCursor);
        // Starts off the phone platform, where typing arrives through OnInput. The keyboard test
        // switches to 8 before it selects anything.
        SetPlatform(0);
        camera = MakeEventCamera("UI Camera", 1 << kFieldLayer, 0.0f);
        font = Font();
    }
    void TearDown() override
    {
        // The reference is static and would otherwise carry a field of this test into the next
        // one.
        TextInputWidget::S().submitting = nullptr;
        // The input calls are put back in reverse order of their installation. The shell queries
        // stay replaced until after the base teardown, so a saved field that is disabled during it
        // still writes to the suite's preferences map. The keyboard goes last, once the table that
        // points at it is out of use.
        m_Cursor.reset();
        m_Composition.reset();
        m_Ime.reset();
        EventCameraFixture::TearDown();
        m_Queries.reset();
        DestroyShellKeyboard();
    }
    // The layout font of FontTestSupport.h without a material: 10 pixels a character.
    qv::Ref<Game::WidgetFont> Font()
    {
        qv::Ref<Game::WidgetFont> f = Make("Font")->AddComponent<Game::WidgetFont>();
        qv::Ref<Game::BitmapFont> data = f->glyphData;
        data->CharSize = 10;
        data->TexWidth = 100;
        data->TexHeight = 100;
        // Covers 32 to 126, the printable ASCII range, which includes the caret '|' and the mask
        // '*'. A label showing those is therefore measured like any other text, at 10 pixels a
        // character.
        for (int32_t c = 32; c < 127; ++c)
            AddGlyph(data, c, 0, 8, 1, 10);
        return f;
    }
    // A field object on the camera's layer with a probe, its label child showing "Name" in grey at
    // scale 10 (one font unit a character), one line unless asked.
    template <class Field = TextInputWidget>
    qv::Ref<Field> MakeField(const char* name = "Field", bool multiLine = false, int32_t lineWidth = 0)
    {
        qv::Ref<GameObject> go = Make(name);
        go->set_layer(kFieldLayer);
        Add<TextFieldProbe>(go);
        // The label is complete, with its text and colour, before the field is added, because the
        // field searches its children on first use and takes the default text and idle colour from
        // what it finds.
        qv::Ref<GameObject> labelObject = Make("Label");
        labelObject->set_layer(kFieldLayer);
        labelObject->get_transform()->SetParent(go->get_transform(), false);
        qv::Ref<LabelWidget> label = Add<LabelWidget>(labelObject);
        label->SetFont(font);
        label->SetText(Text("Name"));
        label->SetColor(kGrey);
        label->SetMaxLineCount(multiLine ? 0 : 1);
        // Widths are in the label's parent units: at scale 10 a character is 10 wide, so a line
        // width of 50 holds five. A width of 0 sets no limit in these tests.
        label->SetLineWidth(lineWidth);
        label->get_transform()->set_localScale(TarvoEngine::Vector3{10, 10, 1});
        qv::Ref<Field> field = Add<Field>(go);
        field->editColor = kWhite;
        return field;
    }
    static std::string LabelText(const qv::Ref<TextInputWidget>& field)
    {
        return field->get_Label()->GetText()->ToUtf8();
    }
    static std::string TextOf(const qv::Ref<TextInputWidget>& field) { return field->GetText()->ToUtf8(); }
    // Goes through the event camera, which owns the selection, so the field learns of it the way
    // it does at run time. Selecting null deselects.
    void Select(const qv::Ref<TextInputWidget>& field)
    {
        Game::WidgetEventCamera::set_Selected(field->get_gameObject());
    }
    // Compares whole lines, so an expected submit has to include its text and its " by <field>"
    // ending.
    static size_t Count(const std::string& line)
    {
        size_t n = 0;
        for (const std::string& h : Heard())
            n += h == line;
        return n;
    }
    // A log line begins with its level and a space, and "2 " marks a warning. Searching backwards
    // from position 0 can match only at the very start, so a "2 " later in the message does not
    // count.
    static size_t Warnings()
    {
        size_t n = 0;
        for (const std::string& l : LogLines())
            n += l.rfind("2 ", 0) == 0;
        return n;
    }
    // Goes through the runtime's own string, so a surrogate pair is encoded exactly as in the
    // field's text that it is compared with.
    static std::string Utf8(const std::u16string& s) { return System::String::FromUtf16(s)->ToUtf8(); }

    static constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
    qv::Ref<Game::WidgetEventCamera> camera;
    qv::Ref<Game::WidgetFont> font;

  private:
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_set_imeCompositionMode)>> m_Ime;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_get_compositionString)>> m_Composition;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_INTERNAL_set_compositionCursorPos)>> m_Cursor;
};

// One row of the typing table: the field's settings, the input, and what must come out of it.
struct TypingCase
{
    const char* name;
    bool multiLine;
    bool control;
    bool returnSubmits; // a submit key is Return
    int32_t maxLength;
    // Each entry is a separate OnInput call, so a Backspace can arrive after the text it acts on.
    std::vector<std::u16string> typed;
    std::u16string text;            // the field's text afterwards
    std::vector<std::string> heard; // the field's messages, in order
};

TEST_F(TextInputTest, TypingAppliesSubmitKeysLineBreaksBackspaceAndTheLengthCut)
{
    const std::string changed = "Field OnInputChanged";
    // Each accepted character or line break sends one change message: "ab\rcd" gives five when the
    // Return breaks the line, but two and a submit when it ends the input. A pair counts as one
    // character, so "a", the pair and a Backspace give three. Characters that the length cut then
    // removes are still announced, hence four messages for "abcd" cut to "abc". The limit itself
    // counts UTF-16 units: "a" plus a pair is three units, and under a limit of 2 the whole pair
    // goes.
    const std::vector<TypingCase> cases = {
        {"one line submits at Return, the rest dropped",
         false,
         false,
         true,
         0,
         {u"ab\rcd"},
         u"ab",
         {changed, changed, "Field OnSubmit ab by Field"}},
        {"one line submits under Control too",
         false,
         true,
         true,
         0,
         {u"ab\ncd"},
         u"ab",
         {changed, changed, "Field OnSubmit ab by Field"}},
        {"multi-line: Control and Return break the line",
         true,
         true,
         true,
         0,
         {u"ab\rcd"},
         u"ab\ncd",
         {changed, changed, changed, changed, changed}},
        {"multi-line: plain Return submits",
         true,
         false,
         true,
         0,
         {u"ab\rcd"},
         u"ab",
         {changed, changed, "Field OnSubmit ab by Field"}},
        {"no submit key on Return, multi-line: a line break",
         true,
         false,
         false,
         0,
         {u"ab\rcd"},
         u"ab\ncd",
         {changed, changed, changed, changed, changed}},
        {"no submit key on Return, one line: only the change",
         false,
         false,
         false,
         0,
         {u"ab\rcd"},
         u"abcd",
         {changed, changed, changed, changed, changed}},
        {"Backspace on an empty text sends nothing", false, false, true, 0, {u"\b"}, u"", {}},
        {"Backspace removes a whole surrogate pair",
         false,
         false,
         true,
         0,
         {u"a\U0001F600", u"\b"},
         u"a",
         {changed, changed, changed}},
        {"other control codes are dropped", false, false, true, 0, {u"a\tb\x01"}, u"ab", {changed, changed}},
        {"the length cut keeps the first characters",
         false,
         false,
         true,
         3,
         {u"abcd"},
         u"abc",
         {changed, changed, changed, changed}},
        {"the length cut never splits a pair", false, false, true, 2, {u"a\U0001F600"}, u"a", {changed, changed}},
    };
    for (const TypingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Heard().clear();
        // The device outlives a row, so a Control key held in the previous one has to be let go
        // here.
        Device().keysHeld.clear();
        if (c.control)
            Device().keysHeld.insert(306);
        // 13 is the code of '\r'. With 0 no submit key matches Return, and the line-break rules
        // decide what happens to it.
        camera->submitKeyA = c.returnSubmits ? 13 : 0;
        qv::Ref<TextInputWidget> field = MakeField("Field", c.multiLine);
        field->maxLength = c.maxLength;
        Select(field);
        // Unselected fields ignore typing, so without this check the rows that expect no text and
        // no messages could pass for the wrong reason.
        ASSERT_TRUE(field->IsSelected());
        for (const std::u16string& typed : c.typed)
            field->OnInput(System::String::FromUtf16(typed));
        EXPECT_EQ(TextOf(field), Utf8(c.text));
        EXPECT_EQ(Heard(), c.heard);
        // The expected list decides whether the field should still be selected: a submit, when
        // there is one, is its last entry. The empty check comes first because back() on an empty
        // vector is undefined.
        const bool submitted = !c.heard.empty() && c.heard.back().find("OnSubmit") != std::string::npos;
        EXPECT_EQ(field->IsSelected(), !submitted) << "a submit deselects the field";
        // Deselected before it is destroyed, so the camera is not left holding a dead selection.
        // Immediate destruction also keeps this row's field from living on beside the next one of
        // the same name.
        Game::WidgetEventCamera::set_Selected(nullptr);
        TarvoEngine::Object::DestroyImmediate(field->get_gameObject());
    }
    // Unselected, disabled or on the phone platform the field ignores typing.
    qv::Ref<TextInputWidget> field = MakeField();
    Heard().clear();
    // Two gates are tried in turn: "x" arrives while nothing is selected, then "y" while the field
    // is selected but the platform is the phone. The platform changes only after Select, so no
    // on-screen keyboard is involved.
    field->OnInput(Text("x"));
    Select(field);
    SetPlatform(8);
    field->OnInput(Text("y"));
    EXPECT_EQ(TextOf(field), "");
    EXPECT_TRUE(Heard().empty());
}

// Off the phone platforms the event camera's frame delivers the typed text to the selected field,
// and marks text entry while a field is selected.
TEST_F(TextInputTest, TypedTextArrivesThroughTheEventCameraFrame)
{
    qv::Ref<TextInputWidget> field = MakeField();
    Select(field);
    Device().typed = "hi";
    Frame(camera);
    EXPECT_TRUE(Game::WidgetEventCamera::S().textEntryActive);
    EXPECT_EQ(TextOf(field), "hi");
    // The trailing '|' is the caret of a selected field; it is part of the label's text and not of
    // the field's.
    EXPECT_EQ(LabelText(field), "hi|");
    Device().typed = "\r";
    Frame(camera);
    EXPECT_EQ(Count("Field OnSubmit hi by Field"), 1u);
    EXPECT_FALSE(field->IsSelected());
    // The submit cleared the selection in the course of the previous frame, so it takes one more
    // frame for the camera to drop the text entry mark.
    Frame(camera);
    EXPECT_FALSE(Game::WidgetEventCamera::S().textEntryActive);
}

// A single question to the validator: may this character follow this text, and in what form?
struct ValidatorCase
{
    int32_t rule;
    const char* text;
    char16_t ch;
    char16_t result; // 0: refused
};

TEST_F(TextInputTest, ValidatorRulesAcceptTurnOrRefuseCharacters)
{
    // The text is what already stands before the new character, so position matters: under rule 1
    // a minus passes after "" but not after "4", and under rule 2 a second point is refused after
    // "1.5". Rule 4 lowers 'A' to 'a'. Rule 5 raises a letter at the start or after a space,
    // lowers a capital inside a word, and leaves either case alone after an apostrophe. Rule 0
    // passes the character through, while 9, which has no rule behind it, refuses it.
    const std::vector<ValidatorCase> cases = {
        {1, "", u'-', u'-'},  {1, "4", u'-', 0},    {1, "4", u'7', u'7'},    {1, "", u'a', 0},
        {2, "1.5", u'.', 0},  {2, "1", u'.', u'.'}, {2, "", u'-', u'-'},     {2, "1", u'-', 0},
        {3, "", u'_', 0},     {3, "", u'Q', u'Q'},  {3, "a", u'7', u'7'},    {4, "", u'A', u'a'},
        {4, "", u'-', 0},     {4, "x", u'9', u'9'}, {5, "ann ", u'j', u'J'}, {5, "ann", u'B', u'b'},
        {5, "ann ", u' ', 0}, {5, "", u'\'', 0},    {5, "O'", u'N', u'N'},   {5, "O'", u'n', u'n'},
        {5, "", u'j', u'J'},  {5, "", u' ', 0},     {5, "O'N", u'\'', 0},    {5, "ann", u'\'', u'\''},
        {5, "ann", u'1', 0},  {0, "", u'_', u'_'},  {9, "", u'a', 0},
    };
    qv::Ref<TextInputWidget> field = MakeField();
    qv::Ref<InputValidator> validator = Add<InputValidator>(field->get_gameObject());
    // Called by hand because no frame runs here, and it is Start that hooks the validator into the
    // field.
    validator->Start();
    ASSERT_NE(field->charFilter, nullptr) << "the validator installs itself on the field";
    for (const ValidatorCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rule) + " '" + c.text + "' + " + Utf8(std::u16string(1, c.ch)));
        validator->rule = c.rule;
        // Compared as integers, so a refusal shows as 0 and a failure prints character codes.
        EXPECT_EQ(int32_t(validator->FilterChar(Text(c.text), c.ch)), int32_t(c.result));
    }
    // Disabled, it lets everything through; through the field a refused character is dropped.
    validator->rule = InputValidator::kName;
    validator->set_enabled(false);
    EXPECT_EQ(validator->FilterChar(Text(""), u'_'), u'_');
    validator->set_enabled(true);
    Select(field);
    // Each character is judged against the text accepted so far: 'j' at the start becomes 'J', the
    // second space is refused, 'o' after the remaining space becomes 'O', and 'n' after the
    // apostrophe stays small.
    field->OnInput(Text("john  o'neil"));
    EXPECT_EQ(TextOf(field), "John O'neil");
    // A field without any label warns once and disables itself.
    qv::Ref<TextInputWidget> bare = Add<TextInputWidget>(Make("Bare"));
    // Cleared after the component is added, so the count covers just the two uses that follow:
    // asking for the text and selecting. Together they must give one warning, not two.
    LogLines().clear();
    EXPECT_EQ(bare->GetText()->ToUtf8(), "");
    bare->OnSelect(true);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_FALSE(bare->get_enabled());
    // Alone on its object it warns once and disables itself.
    qv::Ref<InputValidator> lone = Add<InputValidator>(Make("Lone"));
    LogLines().clear();
    lone->Start();
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_FALSE(lone->get_enabled());
}

TEST_F(TextInputTest, LabelShowsDefaultCaretMaskAndTheTailOfALongLine)
{
    qv::Ref<TextInputWidget> field = MakeField("Field", false, 50);
    // The field finds its label among its children on first use.
    qv::Ref<LabelWidget> label = field->get_gameObject()->GetComponentInChildren<LabelWidget>();
    // Nothing has used the field yet, so it holds no label. That leaves room to set pivot and
    // position first, which the field must later restore.
    EXPECT_EQ(field->get_Label(), nullptr);
    label->set_Pivot(Game::WidgetPivot::Left);
    label->get_transform()->set_localPosition(TarvoEngine::Vector3{3, 7, 0});
    // Empty and unselected: the default text in the label's own colour.
    EXPECT_EQ(TextOf(field), "");
    EXPECT_TRUE(qv::CompareRefs(field->get_Label().get(), label.get()));
    EXPECT_EQ(field->GetDefaultText()->ToUtf8(), "Name");
    Select(field);
    EXPECT_EQ(LabelText(field), "|");
    EXPECT_EQ(label->get_Colour(), kWhite);
    field->OnInput(Text("ab"));
    EXPECT_EQ(LabelText(field), "ab|");
    EXPECT_EQ(label->get_Pivot(), Game::WidgetPivot::Left);
    // Past the line width (5 characters) the tail shows, anchored on the right.
    field->OnInput(Text("cdefg"));
    // "abcdefg" and the caret make eight characters, and the line holds five, so the last five
    // remain: "defg|".
    EXPECT_EQ(LabelText(field), "defg|");
    EXPECT_EQ(label->get_Pivot(), Game::WidgetPivot::Right);
    // The anchor moves from the left edge to the right edge of the line: 3 plus the line width of
    // 50. The line thus keeps its place while the text ends at its right side.
    EXPECT_FLOAT_EQ(label->get_transform()->get_localPosition().x, 53.0f);
    Game::WidgetEventCamera::set_Selected(nullptr);
    // Without the selection there is no tail to follow, so the whole text, the pivot and the
    // position return to what they were before.
    EXPECT_EQ(LabelText(field), "abcdefg");
    EXPECT_EQ(label->get_Pivot(), Game::WidgetPivot::Left);
    EXPECT_FLOAT_EQ(label->get_transform()->get_localPosition().x, 3.0f);
    // A new default over typed text changes only the default.
    field->SetDefaultText(Text("Other"));
    EXPECT_EQ(LabelText(field), "abcdefg");
    EXPECT_EQ(field->GetDefaultText()->ToUtf8(), "Other");
    // Emptied and deselected: the default again, in the idle colour.
    field->SetText(nullptr);
    // Null empties the field like an empty string would, and an empty unselected field falls back
    // to the default set just before.
    EXPECT_EQ(LabelText(field), "Other");
    EXPECT_EQ(label->get_Colour(), kGrey);

    // A password shows one mask a character (a pair counts once) while selected.
    qv::Ref<TextInputWidget> secret = MakeField("Secret");
    secret->maskText = true;
    Select(secret);
    EXPECT_TRUE(secret->get_Label()->IsPassword());
    secret->OnInput(System::String::FromUtf16(u"ab\U0001F600"));
    // Four UTF-16 units but three characters, hence three masks. The three Backspaces below empty
    // the field for the same reason.
    EXPECT_EQ(LabelText(secret), "***|");
    secret->OnInput(Text("\b\b\b"));
    EXPECT_EQ(TextOf(secret), "");
    Game::WidgetEventCamera::set_Selected(nullptr);
    EXPECT_EQ(LabelText(secret), "Name");
    EXPECT_FALSE(secret->get_Label()->IsPassword()) << "an empty deselected password shows its default plainly";
    // The mode as SetImeMode last recorded it, read after the password field has been selected and
    // let go.
    EXPECT_EQ(ImeMode(), int32_t(TarvoEngine::IMECompositionMode::Off));
}

TEST_F(TextInputTest, SubmitCallsTheCallbackThenTheMessageAndDeselects)
{
    qv::Ref<TextInputWidget> field = MakeField();
    qv::Ref<GameObject> target = Make("Target");
    Add<TextFieldProbe>(target);
    // Only the submit message is redirected to this object; change messages still go to the
    // field's own object, as the expected list shows.
    field->submitTarget = target;
    qv::Ref<TextInputWidget> seen;
    field->submitCallback = qv::MakeDelegateFromLambda<TextInputWidget::SubmitCallback>(
        [&seen](qv::Ref<System::String> text)
        {
            // The reference is taken inside the callback because it is null again by the time
            // OnInput returns. Capturing "seen" by reference works as the callback runs within
            // that call.
            seen = TextInputWidget::S().submitting;
            Heard().push_back("callback " + text->ToUtf8());
        });
    Select(field);
    field->OnInput(Text("hi\r"));
    // 'h' and 'i' send one change each, and the Return sends none. The callback comes before the
    // message, and both carry the full text.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Field OnInputChanged", "Field OnInputChanged", "callback hi",
                                                 "Target OnSubmit hi by Field"}));
    EXPECT_TRUE(qv::CompareRefs(seen.get(), field.get()));
    EXPECT_EQ(TextInputWidget::S().submitting, nullptr);
    EXPECT_FALSE(field->IsSelected());
    EXPECT_EQ(LabelText(field), "hi");
    // A callback that submits another field: each message names its own field.
    qv::Ref<TextInputWidget> inner = MakeField("Inner");
    qv::Ref<TextInputWidget> outer = MakeField("Outer");
    outer->submitCallback = qv::MakeDelegateFromLambda<TextInputWidget::SubmitCallback>(
        [inner](qv::Ref<System::String>)
        {
            // Selecting the inner field takes the selection from the outer one in the middle of
            // its submit, and the inner submit then sets and resets the shared submitting
            // reference. The outer field must name itself again before its own message goes out,
            // or that message would arrive without " by Outer".
            Game::WidgetEventCamera::set_Selected(inner->get_gameObject());
            inner->OnInput(System::String::FromUtf8("in\r"));
        });
    Select(outer);
    Heard().clear();
    outer->OnInput(Text("out\r"));
    EXPECT_EQ(Count("Inner OnSubmit in by Inner"), 1u);
    EXPECT_EQ(Count("Outer OnSubmit out by Outer"), 1u);
    EXPECT_EQ(TextInputWidget::S().submitting, nullptr);
    // Without a target the own object hears it (and keeps being the target).
    qv::Ref<TextInputWidget> own = MakeField("Own");
    Heard().clear();
    Select(own);
    own->OnInput(Text("x\r"));
    EXPECT_EQ(Count("Own OnSubmit x by Own"), 1u);
    // The fallback is written back into submitTarget, so after the first submit the field no
    // longer has an empty target.
    EXPECT_TRUE(qv::CompareRefs(own->submitTarget.get(), own->get_gameObject().get()));
}

// The phone platform through the shell's keyboard: what the player's replay lines "text" and
// "done" call.
TEST_F(TextInputTest, OnScreenKeyboardMirrorsThroughTheValidatorAndSubmitsOnDone)
{
    // Set before the field is selected, since selecting is what opens the keyboard on this
    // platform.
    SetPlatform(8);
    qv::Ref<SavedTextInputWidget> field = MakeField<SavedTextInputWidget>("Player");
    field->prefsKey = Text("playerName");
    qv::Ref<InputValidator> validator = Add<InputValidator>(field->get_gameObject());
    validator->rule = InputValidator::kName;
    // Start looks for a stored text first; the preferences are empty here, so the keyboard opens
    // with "".
    field->Start();
    validator->Start();
    Select(field);
    ShellKeyboard* keyboard = GetShellKeyboardIfExists();
    ASSERT_NE(keyboard, nullptr) << "selecting opens the keyboard";
    EXPECT_TRUE(keyboard->IsShown());
    EXPECT_FALSE(keyboard->IsSecure());
    EXPECT_FALSE(keyboard->IsMultiline());
    EXPECT_EQ(keyboard->GetText(), core::string(""));
    // Changes the keyboard's text from the host side, as a user would. The field does not hear of
    // it until its next Update polls the keyboard.
    ASSERT_TRUE(TarvoKeyboardHostText("john o'Neil"));
    field->Update();
    // The whole text is filtered from its beginning: 'j' and the 'o' after the space are raised,
    // and the 'N' after the apostrophe is kept. It counts as one change, however many characters
    // came in.
    EXPECT_EQ(TextOf(field), "John O'Neil");
    EXPECT_EQ(keyboard->GetText(), core::string("John O'Neil")) << "the filtered text goes back";
    EXPECT_EQ(Count("Player OnInputChanged"), 1u);
    // The filtered text was written to the keyboard and must also be what the field compares with;
    // otherwise its own correction would look like new typing here.
    field->Update();
    EXPECT_EQ(Count("Player OnInputChanged"), 1u) << "an unchanged keyboard text is no change";
    ASSERT_TRUE(TarvoKeyboardHostDone());
    field->Update();
    EXPECT_EQ(Count("Player OnSubmit John O'Neil by Player"), 1u);
    EXPECT_FALSE(field->IsSelected());
    EXPECT_EQ(LabelText(field), "John O'Neil");
    EXPECT_EQ(UiPreferences()["playerName"], "John O'Neil") << "the submit stores the text";
    // The keyboard still reports done, so a field that kept hold of it would submit a second time.
    field->Update();
    EXPECT_EQ(Count("Player OnSubmit John O'Neil by Player"), 1u) << "the keyboard was let go";

    // The next start loads it.
    qv::Ref<SavedTextInputWidget> again = MakeField<SavedTextInputWidget>("Again");
    again->prefsKey = Text("playerName");
    again->Start();
    EXPECT_EQ(TextOf(again), "John O'Neil");
    EXPECT_EQ(LabelText(again), "John O'Neil");
    Select(again);
    // The pointer taken earlier is used again: the fields share the shell's one keyboard, and
    // opening it replaces its text and settings.
    EXPECT_EQ(keyboard->GetText(), core::string("John O'Neil")) << "the keyboard opens with the text";
    Game::WidgetEventCamera::set_Selected(nullptr);

    // A password keyboard: secure, the default type, one line, no auto-correction; the length cut
    // goes back to the keyboard; deselecting lets it go without a submit.
    qv::Ref<TextInputWidget> secret = MakeField("Secret");
    secret->maskText = true;
    // Masking overrides this and the next setting: the keyboard ends up with type 0 instead of 4,
    // and with correction off although it was asked for.
    secret->keyboardType = 4;
    secret->useAutoCorrect = true;
    secret->maxLength = 4;
    Select(secret);
    EXPECT_TRUE(keyboard->IsSecure());
    EXPECT_EQ(keyboard->GetKeyboardType(), 0);
    EXPECT_EQ(keyboard->GetAutocorrectionType(), 1);
    EXPECT_FALSE(keyboard->IsMultiline());
    ASSERT_TRUE(TarvoKeyboardHostText("abcdef"));
    secret->Update();
    EXPECT_EQ(TextOf(secret), "abcd");
    EXPECT_EQ(keyboard->GetText(), core::string("abcd"));
    Heard().clear();
    // The keyboard is let go without being done. The Update afterwards gives a field that still
    // listened to it the chance to submit.
    Game::WidgetEventCamera::set_Selected(nullptr);
    secret->Update();
    EXPECT_EQ(Count("Secret OnSubmit abcd by Secret"), 0u);
}

TEST_F(TextInputTest, SavedFieldStoresUnderItsKeyButNeverAnEmptyKeyOrAPassword)
{
    qv::Ref<SavedTextInputWidget> field = MakeField<SavedTextInputWidget>();
    field->prefsKey = Text("nick");
    field->Start();
    // SetText alone writes the preference once Start has run; no submit or deselection is needed.
    field->SetText(Text("ann"));
    EXPECT_EQ(UiPreferences()["nick"], "ann");
    field->get_gameObject()->SetActive(false);
    EXPECT_EQ(UiPreferences()["nick"], "ann") << "the disable stores the current text";
    // A stored text longer than the limit is cut on load.
    UiPreferences()["long"] = "abcdef";
    qv::Ref<SavedTextInputWidget> cut = MakeField<SavedTextInputWidget>("Cut");
    cut->prefsKey = Text("long");
    // The limit has to be in place before Start, because the cut is made while loading: "abcdef"
    // becomes "abc".
    cut->maxLength = 3;
    cut->Start();
    EXPECT_EQ(TextOf(cut), "abc");
    // No key: nothing stored or loaded.
    qv::Ref<SavedTextInputWidget> keyless = MakeField<SavedTextInputWidget>("Keyless");
    keyless->Start();
    keyless->SetText(Text("x"));
    // A password: one warning at start-up, nothing loaded or stored.
    UiPreferences()["pin"] = "1234";
    qv::Ref<SavedTextInputWidget> secret = MakeField<SavedTextInputWidget>("Secret");
    secret->prefsKey = Text("pin");
    secret->maskText = true;
    // Cleared just before Start, so the one warning counted is the password's own.
    LogLines().clear();
    secret->Start();
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(TextOf(secret), "");
    secret->SetText(Text("9999"));
    Select(secret);
    // A typed submit is tried after SetText because both store the text of an ordinary saved
    // field. "1234" must survive the two of them.
    secret->OnInput(Text("5\r"));
    EXPECT_EQ(UiPreferences()["pin"], "1234");
    // Reading a key with [] would itself create it, so the total is what shows that no other entry
    // appeared.
    EXPECT_EQ(UiPreferences().size(), 3u) << "nick, long, pin: nothing for the keyless field";
}

TEST_F(TextInputTest, ListenerSlotsRunInOrderAndRelaysForwardChosenMessagesOnly)
{
    qv::Ref<GameObject> button = Make("Button");
    // The first call adds the component and later calls return that same one, so callbacks set
    // from different places end up on one listener.
    qv::Ref<WidgetEventListener> listener = WidgetEventListener::ForObject(button);
    EXPECT_TRUE(qv::CompareRefs(WidgetEventListener::ForObject(button).get(), listener.get()));
    EXPECT_EQ(button->GetComponents<WidgetEventListener>()->Length(), 1);
    std::vector<std::string> calls;
    // Combine appends to the callbacks already present, and the first round starts from none; the
    // calls therefore come as "first", then "second". In the lambda the inner parentheses make a
    // std::string first, since two plain character pointers cannot be added.
    for (const char* name : {"first", "second"})
        listener->pressCallback = qv::Combine<WidgetEventListener::FlagCallback>(
            listener->pressCallback,
            qv::MakeDelegateFromLambda<WidgetEventListener::FlagCallback>(
                [&calls, name](qv::Ref<GameObject> go, bool on)
                { calls.push_back(name + (" " + go->get_name()->ToUtf8()) + (on ? " 1" : " 0")); }));
    listener->keyCallback = qv::MakeDelegateFromLambda<WidgetEventListener::KeyCallback>(
        [&calls](qv::Ref<GameObject>, TarvoEngine::KeyCode key)
        { calls.push_back("key " + std::to_string(int(key))); });
    listener->submitCallback = qv::MakeDelegateFromLambda<WidgetEventListener::NoArgCallback>(
        [&calls](qv::Ref<GameObject>) { calls.push_back("submit"); });
    listener->userValue = Text("item");
    // Several messages below have nobody to handle them, which this option allows without an
    // error.
    const auto options = TarvoEngine::SendMessageOptions::DontRequireReceiver;
    button->SendMessage(Game::UiMessages::Press(), qv::BoxOf(true), options);
    button->SendMessage(Game::UiMessages::Key(), qv::BoxOf<int32_t>(273), options);
    // The field's submit carries its text; the listener's slot takes none.
    button->SendMessage(Game::UiMessages::Submit(), Text("typed"), options);
    button->SendMessage(Game::UiMessages::Click(), nullptr, options);
    // The click is absent because no callback was set for it: an empty slot is skipped.
    EXPECT_EQ(calls, (std::vector<std::string>{"first Button 1", "second Button 1", "key 273", "submit"}));

    // The relay: only its chosen messages, only to a live receiver; never OnKey.
    qv::Ref<GameObject> source = Make("Source");
    qv::Ref<ForwardEvents> relay = Add<ForwardEvents>(source);
    relay->relayClick = true;
    relay->relayPress = true;
    // The click is chosen for relaying but there is no receiver yet, so it has to vanish. The list
    // checked further down holds only the click sent after the receiver was set.
    source->SendMessage(Game::UiMessages::Click(), nullptr, options);
    qv::Ref<GameObject> receiver = Make("Receiver");
    Add<TextFieldProbe>(receiver);
    relay->receiver = receiver;
    source->SendMessage(Game::UiMessages::Click(), nullptr, options);
    source->SendMessage(Game::UiMessages::Press(), qv::BoxOf(false), options);
    // The probe on the receiver does have an OnKey handler, so a forwarded key would show up in
    // the list.
    source->SendMessage(Game::UiMessages::Key(), qv::BoxOf<int32_t>(27), options);
    source->SendMessage(Game::UiMessages::Hover(), qv::BoxOf(true), options);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Receiver OnClick", "Receiver OnPress False"}));
    // The relay still holds its reference to this object, so it has to test whether the receiver
    // is live and not merely whether it is null.
    TarvoEngine::Object::DestroyImmediate(receiver);
    source->SendMessage(Game::UiMessages::Click(), nullptr, options);
    EXPECT_EQ(Heard().size(), 2u) << "a destroyed receiver counts as none";
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(TextInputTest, RelaysAimedAtThemselvesOrEachOtherStopWithOneWarning)
{
    const auto options = TarvoEngine::SendMessageOptions::DontRequireReceiver;
    qv::Ref<GameObject> self = Make("Self");
    Add<TextFieldProbe>(self);
    qv::Ref<ForwardEvents> selfRelay = Add<ForwardEvents>(self);
    selfRelay->relayClick = true;
    selfRelay->receiver = self;
    selfRelay->Start();
    // The probe shares the object with the relay and hears each click directly. A relayed copy
    // would raise the count above two, and a warning for each click would raise the other above
    // one.
    self->SendMessage(Game::UiMessages::Click(), nullptr, options);
    self->SendMessage(Game::UiMessages::Click(), nullptr, options);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(Count("Self OnClick"), 2u) << "each click heard once, never relayed";

    LogLines().clear();
    qv::Ref<GameObject> a = Make("A"), b = Make("B");
    Add<TextFieldProbe>(a);
    Add<TextFieldProbe>(b);
    qv::Ref<ForwardEvents> toB = Add<ForwardEvents>(a), toA = Add<ForwardEvents>(b);
    toB->receiver = b;
    toA->receiver = a;
    toB->relayClick = toA->relayClick = true;
    // A's probe hears the click and A's relay passes it to B; B's probe hears it and B's relay
    // sends it back to A. A's probe hears it again, but A's relay is still busy with the first
    // call and stops there. That makes two for A and one for B.
    a->SendMessage(Game::UiMessages::Click(), nullptr, options);
    EXPECT_EQ(Count("A OnClick"), 2u);
    EXPECT_EQ(Count("B OnClick"), 1u);
    EXPECT_EQ(Warnings(), 1u) << "the nested call back into A's relay is dropped";
    a->SendMessage(Game::UiMessages::Click(), nullptr, options);
    // The counts run on from the first chain, so a full second chain adds two. Had A's relay
    // stayed marked as busy, the click would have stopped at A's own probe and left the count at
    // three.
    EXPECT_EQ(Count("A OnClick"), 4u) << "the flags are clear again after the chain";
}
} // namespace GameTest::TextInputSuite

// Lists the probe's handlers under the message names, which is how SendMessage reaches them. A new
// handler in the class needs its own entry here to be heard.
QV_DEFINE_TYPE(GameTest::TextInputSuite::TextFieldProbe, "GameTest", "TextFieldProbe")
{
    t.Method<&TextFieldProbe::OnInputChanged>("OnInputChanged", qv::kMethodAttrPrivate);
    t.Method<&TextFieldProbe::OnSubmit>("OnSubmit", qv::kMethodAttrPrivate);
    t.Method<&TextFieldProbe::OnClick>("OnClick", qv::kMethodAttrPrivate);
    t.Method<&TextFieldProbe::OnPress>("OnPress", qv::kMethodAttrPrivate);
    t.Method<&TextFieldProbe::OnKey>("OnKey", qv::kMethodAttrPrivate);
}
