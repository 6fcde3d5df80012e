// The text editor and the GUI's text fields in managed code: the editing operations with their word
// and line rules, the clipboard and the key bindings; pointer selection with word and paragraph
// snapping and the scroll offset, over a text module of 10 pixels a character and 16 a line; the
// fields' on-screen keyboard path through the shell's keyboard (typed text, done, cancel), and the
// keyboard-and-pointer path with pushed key events.
#include "Classes/Shell/Keyboard.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/TextEditor.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/IMGUI/GUIStyleTestSupport.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using TarvoEngine::Event;
using TarvoEngine::EventModifiers;
using TarvoEngine::EventType;
using TarvoEngine::GUI;
using TarvoEngine::GUIUtility;
using TarvoEngine::Rect;
using TarvoEngine::TextEditOp;
using TarvoEngine::TextEditor;
using TarvoEngine::Vector2;
using EditorStyle = TarvoEngine::GUIStyle;

namespace
{
qv::Ref<System::String> EditText(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}

// Turns a null string into visible text, so a failing comparison prints it instead of
// dereferencing null.
std::string EditUtf8(const qv::Ref<System::String>& s)
{
    return s.IsNull() ? std::string("<null>") : s->ToUtf8();
}

// The measuring module, with pointer positions mapped back to the nearest index of the nearest line.
class PointingTextModule : public MeasuringTextModule
{
  public:
    // Picks the row first and then the closest position within it. With the rect at 0, x = 21 on
    // the first row is 1 away from index 2 (at 20) and 9 away from index 3 (at 30), so the result
    // is 2.
    int GetCursorIndex(const TextMeshGenerator& g, const Rectf& rect, Vector2f point) override
    {
        const float row = std::floor((point.y - rect.y) / 16.0f);
        // Positions are relative to the rect's top, so the largest y over 16 is the number of the
        // last row.
        float lastRow = 0;
        for (const Vector2f& p : g.cursorPositions)
            lastRow = std::max(lastRow, p.y / 16.0f);
        // A point above the text falls on the first row and one below it on the last, so a drag
        // that leaves the field still selects.
        const float wanted = std::clamp(row, 0.0f, lastRow);
        int best = 0;
        float bestDistance = 1e30f;
        for (int i = 0; i < static_cast<int>(g.cursorPositions.size()); ++i)
        {
            const Vector2f p = g.cursorPositions[i];
            // Comparing floats for equality holds up here: positions lie on multiples of 16 and
            // the wanted row is a whole number.
            if (p.y / 16.0f != wanted)
                continue;
            const float distance = std::fabs(rect.x + p.x - point.x);
            // Strictly less, so of two equally near positions the earlier wins: x = 15 lies
            // between 10 and 20 and gives index 1.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }
};

ScriptingShellQueries ShellKeyboardQueries()
{
    // Starts from the queries in force, so the ones that have nothing to do with the keyboard keep
    // their answers.
    ScriptingShellQueries q = GetScriptingShellQueries();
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
    return q;
}

// Sets up one OnGUI call by hand: a GUI state, a current event, a skin whose fields have a font,
// and a clip. Tests drive it with Send or Key, one call for each event pass, and then call the
// fields or an editor directly. TearDown undoes this in an order that matters, since the skin, the
// styles and the states refer to each other.
class ManagedTextEditor : public QueryFixture
{
  protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        CreateGUIStates();
        // From here on there is a current event, which Native() dereferences.
        Event::Internal_MakeMasterEventCurrent(0);
        // The fields raise when the depth is 0, as they would outside OnGUI.
        GetGUIState(0).onGUIDepth = 1;
        m_Skin = TarvoEngine::ScriptableObject::CreateInstance<TarvoEngine::GUISkin>();
        // Keep receives the skin's native host, which is an object separate from the managed
        // instance held in m_Skin.
        Keep(GetCachedNativePointer(m_Skin.get()))->SetName("fields");
        GUI::set_skin(m_Skin);
        m_Skin->get_textField()->set_font(MakeFont(16));
        m_Skin->get_textArea()->set_font(MakeFont(16));
        // The controls, the hot field and the copy buffer are shared by all tests, so each test
        // begins with nothing focused and nothing copied.
        GUIUtility::set_hotControl(0);
        GUIUtility::set_keyboardControl(0);
        GUI::S().s_HotTextField = -1;
        GUIUtility::set_systemCopyBuffer(EditText(""));
        // The type is written before the clip is opened, because BeginOnGUI is handed this event.
        Native().type = static_cast<int32_t>(EventType::Layout);
        GUIClip::BeginOnGUI(GetGUIState(0).clip, Native());
    }
    void TearDown() override
    {
        // A pass left open by the last Send is closed while its GUI state still exists.
        if (m_InPass)
            EndControlIDPass(GetGUIState(0));
        GUIClip::EndOnGUI(GetGUIState(0).clip, Native());
// Expanded once for each style in the skin's list. It collects them through m_Skin, so it has to
// run before that reference is cleared.
#define TARVO_TEST_FIELD_SKIN_STYLE(property, field, registered)                                                       \
    if (!m_Skin->get_##property().IsNull())                                                                            \
        m_Made.push_back(m_Skin->get_##property());
        TARVO_GUI_SKIN_STYLES(TARVO_TEST_FIELD_SKIN_STYLE)
#undef TARVO_TEST_FIELD_SKIN_STYLE
        m_Skin = nullptr;
        // The error style hangs on a static and not on the skin, so the macro above does not reach
        // it.
        if (!TarvoEngine::GUISkin::S().s_Error.IsNull())
            m_Made.push_back(TarvoEngine::GUISkin::S().s_Error);
        // Finalizers are run by hand to release what the styles hold natively, rather than waiting
        // for a collection.
        for (const qv::Ref<System::Object>& o : m_Made)
            o->Finalize();
        m_Made.clear();
        // The shared `none` style is not in m_Made and gets its finalizer here, ahead of the root
        // cleanup.
        EditorStyle::get_none()->Finalize();
        EditorStyle::CleanupRoots();
        GetGUIState(0).onGUIDepth = 0;
        // Nothing below may ask for GetGUIState(0) again.
        DestroyGUIStates();
        TarvoEngine::GUISkin::ReleaseStatics();
        DestroyShellKeyboard();
        // Later suites start before any GUI event, with no field holding the keyboard.
        Event::S().s_Current = nullptr;
        GUI::S().s_HotTextField = -1;
        // The material drawn text makes.
        if (Material* made = GetGUIClipTextMaterial())
            DestroySingleObject(made);
        QueryFixture::TearDown();
    }
    // The native event behind the managed current one, so a write here is what the managed code
    // reads next. Usable while there is a current event, that is until TearDown clears it.
    static InputEvent& Native()
    {
        return *reinterpret_cast<InputEvent*>(Event::get_current()->GetNativeOperation());
    }
    // The next pass: its event's type, modifiers and pointer, in a fresh control-ID pass.
    void Send(EventType type, float x = 0, float y = 0, EventModifiers modifiers = EventModifiers::None)
    {
        GUIState& state = GetGUIState(0);
        // Passes do not nest: the earlier one is ended before the next begins.
        if (m_InPass)
            EndControlIDPass(state);
        InputEvent& e = Native();
        e.type = static_cast<int32_t>(type);
        e.modifiers = static_cast<int32_t>(modifiers);
        state.clip.absoluteMouse = Vector2f(x, y);
        // The last position equals the new one, so no pass sees pointer movement by itself.
        state.clip.absoluteLastMouse = Vector2f(x, y);
        // Runs after the absolute position and the event type are written, since it works from
        // both.
        GUIClip::UpdateMouse(state.clip, e);
        // The same m_IDs serves every pass, so a field called in the same order gets its former ID
        // and with it its former editor.
        BeginControlIDPass(state, m_IDs);
        m_InPass = true;
        // Cleared for each pass, so a true afterwards was set during that pass.
        GUI::set_changed(false);
    }
    // A key press of the current event.
    void Key(char16_t character, TarvoEngine::KeyCode code = TarvoEngine::KeyCode::None,
             EventModifiers modifiers = EventModifiers::None)
    {
        // Send leaves the character and key code of the previous event alone, which is why both
        // are written afterwards even when one of them is empty.
        Send(EventType::KeyDown, 0, 0, modifiers);
        Event::get_current()->set_character(character);
        Event::get_current()->set_keyCode(code);
    }
    // A style measured by the pointing module: 10 pixels a character, lines of 16.
    qv::Ref<EditorStyle> MeasuredStyle(int32_t padding = 0)
    {
        qv::Ref<EditorStyle> style = qv::New<EditorStyle>();
        // Registered for finalizing in TearDown; a style made elsewhere must be added to m_Made as
        // well.
        m_Made.push_back(style);
        style->set_font(MakeFont(16));
        // This offset object writes through to the style, so nothing has to be assigned back.
        qv::Ref<TarvoEngine::RectOffset> pad = style->get_padding();
        pad->set_left(padding);
        pad->set_right(padding);
        pad->set_top(padding);
        pad->set_bottom(padding);
        return style;
    }
    qv::Ref<TarvoEngine::Font> MakeFont(float lineSpacing)
    {
        Font* font =
            Keep(static_cast<Font*>(Object::Produce(::TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
        font->ResetDefaults();
        font->m_FontSize = 10;
        font->m_LineSpacing = lineSpacing;
        // Remembers the latest font made. A test that edits glyphs has to create its style last,
        // or it would change the font of another style.
        m_NativeFont = font;
        return qv::AsObject<TarvoEngine::Font>(GetOrCreateScriptingWrapper(font));
    }
    static qv::Ref<TextEditor> Editor(const char* text, int32_t cursor = 0, int32_t select = 0)
    {
        qv::Ref<TextEditor> editor = qv::New<TextEditor>();
        // The text goes in first: the indices are limited to its length, so against an empty text
        // they would all end up at 0.
        editor->set_text(EditText(text));
        editor->set_cursorIndex(cursor);
        editor->set_selectIndex(select);
        // Another control than the keyboard control (0): no focus change on the way.
        editor->controlID = 99;
        return editor;
    }
    // Finds the editor a field keeps under its control ID, so a test can look at the same object
    // the field works with. The desktop tests call it before a field has run, and get an editor
    // then too.
    static qv::Ref<TextEditor> EditorOf(int32_t id)
    {
        return qv::Cast<TextEditor>(GUIUtility::GetStateObject(qv::GetTypeObject(&TextEditor::s_Type), id));
    }

    ControlIDState m_IDs;
    bool m_InPass = false;
    Font* m_NativeFont = nullptr;
    qv::Ref<TarvoEngine::GUISkin> m_Skin;
    std::vector<qv::Ref<System::Object>> m_Made;
    // Declared before the scope that installs it, so the former text module is restored before
    // this one is destroyed.
    PointingTextModule m_Text;
    ScopedGlobal<TextRendering::ITextRendering*> m_TextScope{&SetTextRenderingModule, &m_Text,
                                                             GetTextRenderingModule()};
    ScopedGlobal<ScriptingShellQueries> m_Queries{&SetScriptingShellQueries, ShellKeyboardQueries(),
                                                  GetScriptingShellQueries()};
};

// Compares text, cursor and anchor in that order. The editor argument is evaluated three times, so
// pass a variable and not a call that creates one.
#define EXPECT_EDIT(editor, text, cursor, select)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        EXPECT_EQ(EditUtf8((editor)->get_text()), text);                                                               \
        EXPECT_EQ((editor)->get_cursorIndex(), cursor);                                                                \
        EXPECT_EQ((editor)->get_selectIndex(), select);                                                                \
    } while (false)
} // namespace

TEST_F(ManagedTextEditor, MovesCollapseSelectionsAndIndicesStayInTheText)
{
    qv::Ref<TextEditor> e = Editor("abcdefgh", 2, 5);
    // With a selection, a move goes to its edge on that side and does not step further: right
    // gives 5 and not 6, left gives 2 and not 1.
    e->PerformOperation(TextEditOp::MoveRight);
    EXPECT_EDIT(e, "abcdefgh", 5, 5);
    e = Editor("abcdefgh", 2, 5);
    e->PerformOperation(TextEditOp::MoveLeft);
    EXPECT_EDIT(e, "abcdefgh", 2, 2);
    // Nothing is selected any more, so this one is a plain step.
    e->PerformOperation(TextEditOp::MoveRight);
    EXPECT_EDIT(e, "abcdefgh", 3, 3);

    // In this text "two" covers 4 to 6 with its line feed at 7, and "three" starts at 8 and ends
    // at 13. The cursor at 5 is inside "two".
    e = Editor("one\ntwo\nthree", 5, 5);
    e->PerformOperation(TextEditOp::MoveLineStart);
    EXPECT_EDIT(e, "one\ntwo\nthree", 4, 4);
    e->PerformOperation(TextEditOp::MoveLineEnd);
    EXPECT_EDIT(e, "one\ntwo\nthree", 7, 7);
    // From the end of the second line at 7 this goes on to the end of the next paragraph, 13, and
    // the step back lands on its start, 8.
    e->PerformOperation(TextEditOp::MoveParagraphForward);
    EXPECT_EDIT(e, "one\ntwo\nthree", 13, 13);
    e->PerformOperation(TextEditOp::MoveParagraphBackward);
    EXPECT_EDIT(e, "one\ntwo\nthree", 8, 8);
    // The selecting form moves the cursor to 4 and leaves the anchor at 8.
    e->PerformOperation(TextEditOp::SelectParagraphBackward);
    EXPECT_EDIT(e, "one\ntwo\nthree", 4, 8);
    e->PerformOperation(TextEditOp::SelectAll);
    EXPECT_EDIT(e, "one\ntwo\nthree", 0, 13);
    // The selection collapses onto the cursor, which SelectAll had put at 0, not onto the anchor
    // at 13.
    e->PerformOperation(TextEditOp::SelectNone);
    EXPECT_EDIT(e, "one\ntwo\nthree", 0, 0);
    // At either end of the text a further step is ignored rather than leaving the range.
    e->PerformOperation(TextEditOp::MoveLeft);
    EXPECT_EDIT(e, "one\ntwo\nthree", 0, 0);
    e->PerformOperation(TextEditOp::MoveTextEnd);
    EXPECT_EDIT(e, "one\ntwo\nthree", 13, 13);
    e->PerformOperation(TextEditOp::MoveRight);
    EXPECT_EDIT(e, "one\ntwo\nthree", 13, 13);
    // Values out of range are pulled to the nearest end: 99 becomes 13 and -4 becomes 0.
    e->set_cursorIndex(99);
    e->set_selectIndex(-4);
    EXPECT_EDIT(e, "one\ntwo\nthree", 13, 0);
    // A shorter text pulls both indices in, without revealing the cursor.
    e = Editor("abcdef", 6, 6);
    e->style = MeasuredStyle();
    // Uses up the reveal request left by the earlier index changes; otherwise the flag checked
    // below would still be set from those.
    e->UpdateScrollOffset();
    e->set_text(EditText("ab"));
    EXPECT_EDIT(e, "ab", 2, 2);
    EXPECT_FALSE(e->get_revealCursor());

    // Selecting left right after a word was selected flips the ends first.
    e = Editor("ab cd", 4, 4);
    // The word "cd" runs from 3 to 5, and selecting it leaves the cursor at the end and the anchor
    // at the start.
    e->SelectCurrentWord();
    EXPECT_EDIT(e, "ab cd", 5, 3);
    // The ends swap to cursor 3 and anchor 5, and then the cursor steps to 2. Without the swap,
    // this step would shrink the selection from the right.
    e->PerformOperation(TextEditOp::SelectLeft);
    EXPECT_EDIT(e, "ab cd", 2, 5);
    // The swap applies to the first step only; from here the cursor moves on by one.
    e->PerformOperation(TextEditOp::SelectLeft);
    EXPECT_EDIT(e, "ab cd", 1, 5);

    // Word steps keep the anchor on its side.
    e = Editor("ab cd ef", 4, 4);
    // Selecting stops at the end of the word, 5, and does not take in the space up to the next
    // word at 6.
    e->PerformOperation(TextEditOp::SelectWordRight);
    EXPECT_EDIT(e, "ab cd ef", 5, 4);
    // The word begins at 3, on the far side of the anchor, so the cursor halts at the anchor, 4.
    e->PerformOperation(TextEditOp::SelectWordLeft);
    EXPECT_EDIT(e, "ab cd ef", 4, 4);
}

TEST_F(ManagedTextEditor, WordRulesSkipRunsOfOneClass)
{
    // A step passes the run it starts in and then the spaces after it: in "ab  cd" index 0 leads
    // to 4. Tabs and line feeds are stops of their own, and symbols form a run like letters do, so
    // "ab--cd" is crossed as 0, 2, and 4, 6. At the end of the text, 6 stays 6.
    struct Case
    {
        const char* text;
        int32_t from;
        int32_t nextWord;
        int32_t previousWord;
    } cases[] = {
        {"ab  cd", 0, 4, 0}, {"ab  cd", 2, 4, 0}, {"ab  cd", 4, 6, 0}, {"ab  cd", 6, 6, 4},
        {"a\tb", 1, 2, 0},   {"a\nb", 1, 2, 0},   {"ab--cd", 0, 2, 0}, {"ab--cd", 4, 6, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.from));
        qv::Ref<TextEditor> e = Editor(c.text);
        EXPECT_EQ(e->FindStartOfNextWord(c.from), c.nextWord);
        EXPECT_EQ(e->FindStartOfPreviousWord(c.from), c.previousWord);
    }
    // The apostrophe is part of a word; the separators step over whole words.
    qv::Ref<TextEditor> e = Editor("it's here");
    // The first separator is the space at index 4, not the apostrophe at 2.
    EXPECT_EQ(e->FindNextSeperator(0), 4);
    EXPECT_EQ(e->FindPrevSeperator(4), 0);
    EXPECT_EQ(e->FindEndOfClassification(1, 1), 4);
    // Going backwards the result is the first index of the run: "here" begins at 5.
    EXPECT_EQ(e->FindEndOfClassification(6, -1), 5);
    EXPECT_EQ(e->FindEndOfClassification(9, 1), 9) << "an index outside the text is returned as is";
    // The no-break space counts as white space, and the accented letter as part of a word, so
    // neither rule is limited to ASCII.
    EXPECT_EQ(TextEditor::ClassifyChar(u'\u00a0'), TextEditor::CharacterType::WhiteSpace);
    EXPECT_EQ(TextEditor::ClassifyChar(u'\u00e9'), TextEditor::CharacterType::LetterLike);
    EXPECT_EQ(TextEditor::ClassifyChar(u'-'), TextEditor::CharacterType::Symbol);
    e = Editor("one two", 7, 7);
    e->PerformOperation(TextEditOp::MoveWordLeft);
    EXPECT_EDIT(e, "one two", 4, 4);
    e->PerformOperation(TextEditOp::MoveWordRight);
    EXPECT_EDIT(e, "one two", 7, 7);
}

TEST_F(ManagedTextEditor, DeletingPastingAndThePasswordClipboard)
{
    qv::Ref<TextEditor> e = Editor("ab", 2, 2);
    // The result says whether the text changed. At the end there is nothing ahead to delete, so
    // both forward deletions return false.
    EXPECT_FALSE(e->PerformOperation(TextEditOp::DeleteWordForward));
    EXPECT_FALSE(e->PerformOperation(TextEditOp::Delete));
    EXPECT_EDIT(e, "ab", 2, 2);
    EXPECT_TRUE(e->PerformOperation(TextEditOp::Backspace));
    EXPECT_EDIT(e, "a", 1, 1);
    e = Editor("ab", 0, 0);
    EXPECT_FALSE(e->PerformOperation(TextEditOp::Backspace));
    e = Editor("one two", 0, 0);
    // Forward deletion reaches the start of the next word, so the space goes along with "one".
    EXPECT_TRUE(e->PerformOperation(TextEditOp::DeleteWordForward));
    EXPECT_EDIT(e, "two", 0, 0);
    e = Editor("one two", 7, 7);
    // Backward deletion stops at the start of the word it removes, and the space before it stays.
    EXPECT_TRUE(e->PerformOperation(TextEditOp::DeleteWordBack));
    EXPECT_EDIT(e, "one ", 4, 4);
    e = Editor("a\nbcd", 4, 4);
    // The line starts at 2, so "bc" between 2 and 4 goes. The second call finds the cursor at the
    // line start and does not join the lines.
    EXPECT_TRUE(e->PerformOperation(TextEditOp::DeleteLineBack));
    EXPECT_EDIT(e, "a\nd", 2, 2);
    EXPECT_FALSE(e->PerformOperation(TextEditOp::DeleteLineBack));
    // The cursor lies behind the anchor here; the range 1 to 4 is removed whichever end leads, and
    // both indices settle at 1.
    e = Editor("abcdef", 4, 1);
    EXPECT_TRUE(e->PerformOperation(TextEditOp::Delete));
    EXPECT_EDIT(e, "aef", 1, 1);

    // Copy and cut through the shared copy buffer; a paste of two lines into one line.
    e = Editor("hello world", 0, 5);
    e->PerformOperation(TextEditOp::Copy);
    EXPECT_EQ(EditUtf8(GUIUtility::get_systemCopyBuffer()), "hello");
    EXPECT_TRUE(e->PerformOperation(TextEditOp::Cut));
    EXPECT_EDIT(e, " world", 0, 0);
    GUIUtility::set_systemCopyBuffer(EditText("one\ntwo\r\nthree"));
    // A single-line editor turns each line break into one space, and the pair "\r\n" counts as one
    // break: the result is 13 characters long, where the cursor ends up.
    EXPECT_TRUE(e->PerformOperation(TextEditOp::Paste));
    EXPECT_EDIT(e, "one two three world", 13, 13);
    e = Editor("", 0, 0);
    // A multi-line editor takes the breaks unchanged, so the cursor ends at 3 + 1 + 3 + 2 + 5 =
    // 14.
    e->multiline = true;
    e->PerformOperation(TextEditOp::Paste);
    EXPECT_EDIT(e, "one\ntwo\r\nthree", 14, 14);
    GUIUtility::set_systemCopyBuffer(EditText(""));
    // An empty copy buffer counts as no change.
    EXPECT_FALSE(e->PerformOperation(TextEditOp::Paste));

    // A password field's text never reaches the copy buffer, and a cut keeps it.
    GUIUtility::set_systemCopyBuffer(EditText("kept"));
    e = Editor("secret", 0, 6);
    e->isPasswordField = true;
    e->PerformOperation(TextEditOp::Copy);
    EXPECT_FALSE(e->PerformOperation(TextEditOp::Cut));
    EXPECT_EQ(EditUtf8(GUIUtility::get_systemCopyBuffer()), "kept");
    EXPECT_EDIT(e, "secret", 0, 6);

    // Values without an operation are logged once and change nothing.
    ConsoleCapture console;
    e = Editor("abc", 1, 1);
    EXPECT_FALSE(e->PerformOperation(static_cast<TextEditOp>(8)));
    EXPECT_EQ(console.Count("TextEditor: no operation for value 8"), 1u) << console.Text();
    EXPECT_EDIT(e, "abc", 1, 1);
    EXPECT_TRUE(e->get_revealCursor()) << "every operation reveals the cursor";

    // A null text raises where it is read.
    EXPECT_FALSE(qv::Catch([] { TextEditor::ReplaceNewlinesWithSpaces(nullptr); }).IsNull());
    e->set_text(EditText("abc"));
    qv::Ref<System::Exception> raised = qv::Catch([&] { Editor("x")->ReplaceSelection(nullptr); });
    EXPECT_FALSE(raised.IsNull());
}

TEST_F(ManagedTextEditor, KeyBindingsIgnoreCapsLockAndRestoreTheModifiers)
{
    qv::Ref<TextEditor> e = Editor("abc", 1, 1);
    qv::Ref<Event> left = Event::KeyboardEvent(EditText("left"));
    // Caps Lock is added to a bound key: a lookup that compared all modifiers would miss the
    // binding.
    left->set_modifiers(static_cast<EventModifiers>(static_cast<int32_t>(left->get_modifiers()) |
                                                    static_cast<int32_t>(EventModifiers::CapsLock)));
    // Ignoring Caps Lock must not leave the event altered for whoever reads it next.
    const EventModifiers held = left->get_modifiers();
    EXPECT_TRUE(e->HandleKeyEvent(left));
    EXPECT_EDIT(e, "abc", 0, 0);
    EXPECT_EQ(left->get_modifiers(), held);
    // The key names carry prefixes: ^ for Control and # for Shift. "^a" selects all with the
    // cursor at 0, "#right" extends by a character, and "#^right" extends by a word.
    struct Case
    {
        const char* key;
        int32_t cursor;
        int32_t select;
    } cases[] = {{"^a", 0, 3}, {"#right", 1, 0}, {"end", 3, 3}, {"home", 0, 0}, {"#^right", 3, 0}};
    qv::Ref<EditorStyle> style = MeasuredStyle();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        e = Editor("abc", 0, 0);
        e->style = style;
        e->set_position(Rect{0, 0, 200, 20});
        EXPECT_TRUE(e->HandleKeyEvent(Event::KeyboardEvent(EditText(c.key))));
        EXPECT_EQ(e->get_cursorIndex(), c.cursor);
        EXPECT_EQ(e->get_selectIndex(), c.select);
    }
    // An unbound key returns false, which tells the caller that the editor did not take it.
    EXPECT_FALSE(e->HandleKeyEvent(Event::KeyboardEvent(EditText("f5"))));
    e = Editor("ab cd", 5, 5);
    EXPECT_TRUE(e->HandleKeyEvent(Event::KeyboardEvent(EditText("^backspace"))));
    EXPECT_EDIT(e, "ab ", 3, 3);
}

TEST_F(ManagedTextEditor, PointerSelectionSnapsToWordsAndLines)
{
    // Placing the cursor depends on whether Shift is down in the current event, so the test starts
    // from a press without it.
    Send(EventType::MouseDown);
    qv::Ref<TextEditor> e = Editor("one two three");
    e->style = MeasuredStyle();
    e->set_position(Rect{0, 0, 300, 20});
    // A double click on "three", dragged left onto "one": from that word to the end of "three".
    e->MoveCursorToPosition(Vector2{101, 5});
    EXPECT_EDIT(e, "one two three", 10, 10);
    e->SelectCurrentWord();
    e->DblClickSnap(TextEditor::DblClickSnapping::Words);
    e->MouseDragSelectsWholeWords(true);
    // The word "three" runs from 8 to 13. The cursor sits at its end until a drag decides the
    // direction.
    EXPECT_EDIT(e, "one two three", 13, 8);
    // x = 15 gives index 1, inside "one", so the cursor snaps to 0. As the drag now runs left, the
    // anchor changes to the far end of "three", 13, which keeps the first word selected.
    e->SelectToPosition(Vector2{15, 5});
    EXPECT_EDIT(e, "one two three", 0, 13);
    // x = 55 is as near to index 5 as to 6; either is inside "two", whose start is 4.
    e->SelectToPosition(Vector2{55, 5});
    EXPECT_EDIT(e, "one two three", 4, 13);
    e->MouseDragSelectsWholeWords(false);
    // With snapping off the cursor takes the nearest index, 2, and the anchor is left where it
    // was.
    e->SelectToPosition(Vector2{21, 5});
    EXPECT_EDIT(e, "one two three", 2, 13);

    // A triple click on the third line, dragged up onto the first and the second.
    e = Editor("l1\nl2\nl3");
    e->style = MeasuredStyle();
    e->multiline = true;
    e->set_position(Rect{0, 0, 300, 60});
    // y = 37 is row 2, as 37 / 16 is a little over 2, and the third line starts at index 6.
    e->MoveCursorToPosition(Vector2{1, 37});
    EXPECT_EDIT(e, "l1\nl2\nl3", 6, 6);
    e->SelectCurrentParagraph();
    e->MouseDragSelectsWholeWords(true);
    e->DblClickSnap(TextEditor::DblClickSnapping::Paragraphs);
    EXPECT_EDIT(e, "l1\nl2\nl3", 8, 6);
    e->SelectToPosition(Vector2{1, 5});
    EXPECT_EDIT(e, "l1\nl2\nl3", 0, 5);
    e->SelectToPosition(Vector2{11, 21});
    EXPECT_EDIT(e, "l1\nl2\nl3", 3, 5);

    // With Shift held the press moves only the anchor.
    Send(EventType::MouseDown, 0, 0, EventModifiers::Shift);
    e = Editor("abcdefgh", 2, 2);
    e->style = MeasuredStyle();
    e->set_position(Rect{0, 0, 300, 20});
    // x = 51 is nearest to index 5, which goes to the anchor; the cursor keeps its 2.
    e->MoveCursorToPosition(Vector2{51, 5});
    EXPECT_EDIT(e, "abcdefgh", 2, 5);
}

TEST_F(ManagedTextEditor, ALongLineScrollsPastThePaddingAndAShortOneNever)
{
    qv::Ref<TextEditor> e = Editor("abcdefghijklmnop");
    e->style = MeasuredStyle(4);
    // Padding of 4 on both sides leaves 50 - 8 = 42 pixels for text.
    e->set_position(Rect{0, 0, 50, 24});
    EXPECT_EQ(e->scrollOffset, (Vector2{0, 0}));
    e->PerformOperation(TextEditOp::MoveTextEnd);
    e->UpdateScrollOffset();
    // The cursor at 4 + 160 passes the padded width 42: it sits at the right padding edge.
    EXPECT_EQ(e->scrollOffset, (Vector2{122, 0}));
    // One step left puts the cursor at 154, between the scroll offset 122 and the view's right end
    // 164.
    e->PerformOperation(TextEditOp::MoveLeft);
    e->UpdateScrollOffset();
    EXPECT_EQ(e->scrollOffset, (Vector2{122, 0})) << "inside the view: no scroll";
    e->PerformOperation(TextEditOp::MoveTextStart);
    e->UpdateScrollOffset();
    EXPECT_EQ(e->scrollOffset, (Vector2{0, 0}));
    // Nothing moves without a cursor change to reveal.
    e->set_cursorIndex(16);
    // Takes care of the reveal request, so that setting the same index again below is not a
    // change.
    e->UpdateScrollOffset();
    e->set_cursorIndex(16);
    // A value set by hand: an update that recalculated the scroll would overwrite it.
    e->scrollOffset = Vector2{3, 0};
    e->UpdateScrollOffset();
    EXPECT_EQ(e->scrollOffset, (Vector2{3, 0}));

    e = Editor("ab");
    e->style = MeasuredStyle(4);
    e->set_position(Rect{0, 0, 50, 24});
    // The cursor ends at 4 + 20 = 24, well within the 42 pixels.
    e->PerformOperation(TextEditOp::MoveTextEnd);
    e->UpdateScrollOffset();
    EXPECT_EQ(e->scrollOffset, (Vector2{0, 0}));
    // Losing focus resets the scroll; gaining it selects all of one line, or puts a text area's
    // cursor at its start.
    e->scrollOffset = Vector2{5, 5};
    e->OnLostFocus();
    EXPECT_EQ(e->scrollOffset, (Vector2{0, 0}));
    e->OnFocus();
    EXPECT_EDIT(e, "ab", 0, 2);
    // The same call on the same text now gives 0, 0: a text area does not select everything when
    // it gains focus.
    e->multiline = true;
    e->OnFocus();
    EXPECT_EDIT(e, "ab", 0, 0);
}

// ---- The fields ----

TEST_F(ManagedTextEditor, APressOpensTheKeyboardAndDoneCommitsItsText)
{
    const Rect r{10, 10, 100, 20};
    // The point lies inside the field, which covers 10 to 110 across and 10 to 30 down.
    Send(EventType::MouseDown, 20, 15);
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText(""))), "");
    // A press the field handles is marked used, so controls called later in the pass do not react
    // to it.
    EXPECT_EQ(Native().type, static_cast<int32_t>(EventType::Used));
    const int32_t id = GUI::S().s_HotTextField;
    EXPECT_NE(id, -1);
    EXPECT_EQ(GUIUtility::get_hotControl(), id);
    EXPECT_EQ(GUIUtility::get_keyboardControl(), id);
    ASSERT_NE(GetShellKeyboardIfExists(), nullptr);
    EXPECT_TRUE(GetShellKeyboardIfExists()->IsShown());
    // The keyboard's kind follows from the field: neither a text area nor a password, so a single
    // line that is not secure.
    EXPECT_FALSE(GetShellKeyboardIfExists()->IsMultiline());
    EXPECT_FALSE(GetShellKeyboardIfExists()->IsSecure());

    // Plays the part of the user typing. The field does not learn of it by itself and picks the
    // text up in a later pass.
    ASSERT_TRUE(TarvoKeyboardHostText("hello"));
    Send(EventType::Layout);
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText(""))), "") << "only a repaint copies the keyboard's text";
    Send(EventType::Repaint);
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText(""))), "hello");
    // Text still being typed is shown without being reported as a change.
    EXPECT_FALSE(GUI::get_changed());
    ASSERT_TRUE(TarvoKeyboardHostDone());
    Send(EventType::Repaint);
    // From here the earlier result is passed in as the text, as a caller that stores it would do.
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText("hello"))), "hello");
    EXPECT_TRUE(GUI::get_changed());
    // Once done is seen the editor lets go of its keyboard, and that is why the next repaint
    // reports nothing.
    EXPECT_TRUE(EditorOf(id)->keyboardOnScreen.IsNull());
    Send(EventType::Repaint);
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText("hello"))), "hello");
    EXPECT_FALSE(GUI::get_changed()) << "changed only in the repaint that sees done";
    // A press outside the field opens nothing.
    Send(EventType::MouseDown, 200, 200);
    GUI::TextField(r, EditText("hello"));
    // The type is still MouseDown, so the press remains available to other controls.
    EXPECT_EQ(Native().type, static_cast<int32_t>(EventType::MouseDown));
}

TEST_F(ManagedTextEditor, ACancelledKeyboardKeepsTheTextItOpenedWith)
{
    const Rect r{10, 10, 100, 20};
    Send(EventType::MouseDown, 20, 15);
    GUI::TextField(r, EditText("orig"));
    // The keyboard starts with the field's text, and what the host types is appended to it: "orig"
    // and "x" make "origx".
    EXPECT_EQ(GetShellKeyboardIfExists()->GetText(), "orig");
    ASSERT_TRUE(TarvoKeyboardHostText("x"));
    Send(EventType::Repaint);
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText("orig"))), "origx");
    ASSERT_TRUE(TarvoKeyboardHostCancel());
    Send(EventType::Repaint);
    // The caller already passes "origx", so the field cannot return its argument; the original has
    // to come from what was kept when the keyboard opened.
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText("origx"))), "orig");
    EXPECT_FALSE(GUI::get_changed());
    EXPECT_TRUE(EditorOf(GUI::S().s_HotTextField)->keyboardOnScreen.IsNull());
}

TEST_F(ManagedTextEditor, MaximumLengthsPasswordsTextAreasAndASecondField)
{
    const Rect r{10, 10, 100, 20};
    const Rect below{10, 40, 100, 20};
    Send(EventType::Layout);
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText("abcdef"), 3)), "abc") << "cut even unedited";
    // A maximum of -1 means no limit.
    EXPECT_EQ(EditUtf8(GUI::TextField(r, EditText("abcdef"), -1)), "abcdef");

    // A password field shows the mask on repaints and presses, and opens a secure keyboard with
    // the real password; it returns the password passed in until done.
    Send(EventType::Layout);
    // The mask depends on the event: a layout pass still gets the real text, a repaint gets one
    // mask character for each character.
    EXPECT_EQ(EditUtf8(GUI::PasswordFieldGetStrToShow(EditText("pw"), u'*')), "pw");
    Send(EventType::Repaint);
    EXPECT_EQ(EditUtf8(GUI::PasswordFieldGetStrToShow(EditText("pw"), u'*')), "**");
    EXPECT_FALSE(qv::Catch([] { GUI::PasswordFieldGetStrToShow(nullptr, u'*'); }).IsNull());
    Send(EventType::MouseDown, 20, 15);
    EXPECT_EQ(EditUtf8(GUI::PasswordField(r, EditText("pw"), u'*', -1)), "pw");
    EXPECT_TRUE(GetShellKeyboardIfExists()->IsSecure());
    EXPECT_EQ(GetShellKeyboardIfExists()->GetText(), "pw");
    // Installed before anything is typed, so the log check at the end covers the typing as well as
    // the commit.
    ConsoleCapture console;
    ASSERT_TRUE(TarvoKeyboardHostText("x"));
    Send(EventType::Repaint);
    // Stands for a control drawn earlier in the pass; the field may add to this flag but must not
    // clear it.
    GUI::set_changed(true);
    EXPECT_EQ(EditUtf8(GUI::PasswordField(r, EditText("pw"), u'*', -1)), "pw");
    EXPECT_TRUE(GUI::get_changed()) << "an earlier control's change stays";
    // The keyboard holds "pwx" by now: three characters drawn have four cursor positions, one
    // before each and one at the end.
    EXPECT_EQ(m_Text.generators.empty() ? -1 : static_cast<int>(m_Text.generators.back()->cursorPositions.size()), 4)
        << "three mask characters drawn";
    ASSERT_TRUE(TarvoKeyboardHostDone());
    Send(EventType::Repaint);
    // Done replaces the password with what was typed, although the argument is still the old one.
    EXPECT_EQ(EditUtf8(GUI::PasswordField(r, EditText("pw"), u'*', -1)), "pwx");
    EXPECT_TRUE(GUI::get_changed());
    EXPECT_EQ(console.Text().find("pwx"), std::string::npos) << "a secure keyboard's text is never logged";

    // A text area asks for a multi-line keyboard; pressing a second field drops the first's.
    Send(EventType::MouseDown, 20, 15);
    GUI::TextArea(r, EditText("a\nb"), -1);
    EXPECT_TRUE(GetShellKeyboardIfExists()->IsMultiline());
    const int32_t first = GUI::S().s_HotTextField;
    EXPECT_FALSE(EditorOf(first)->keyboardOnScreen.IsNull());
    // y = 45 is outside the first field, which ends at 30, and inside the second, which begins at
    // 40.
    Send(EventType::MouseDown, 20, 45);
    // The text area is called first again so that it keeps its ID, which lets EditorOf(first) find
    // the editor it had before.
    GUI::TextArea(r, EditText("a\nb"), -1);
    GUI::TextField(below, EditText("second"));
    const int32_t second = GUI::S().s_HotTextField;
    EXPECT_NE(second, first);
    // One keyboard serves all fields, so the first editor must give up its reference or it would
    // go on reading the second field's text.
    EXPECT_TRUE(EditorOf(first)->keyboardOnScreen.IsNull());
    EXPECT_FALSE(EditorOf(second)->keyboardOnScreen.IsNull());
    EXPECT_EQ(GetShellKeyboardIfExists()->GetText(), "second");

    // Outside OnGUI every form raises the OnGUI check's exception.
    GetGUIState(0).onGUIDepth = 0;
    EXPECT_FALSE(qv::Catch([&] { GUI::TextField(r, EditText("a")); }).IsNull());
    EXPECT_FALSE(qv::Catch([&] { GUI::TextField(r, EditText("a"), 1, MeasuredStyle()); }).IsNull());
    // Set back so that TearDown closes the GUI in the state SetUp left it in.
    GetGUIState(0).onGUIDepth = 1;
}

TEST_F(ManagedTextEditor, DesktopKeysDropLineFeedsAndCharactersTheFontLacks)
{
    qv::Ref<EditorStyle> style = MeasuredStyle();
    // Adds a glyph for 'a' alone, to the font of the style made just above. The two assertions
    // after it confirm the difference the test is built on.
    m_NativeFont->AddCharacterInfo(Rectf(0, 0, 1, 1), Rectf(0, 0, 10, 10), 'a', false, 0, 0, 10.0f, 1.0f);
    ASSERT_TRUE(style->get_font()->HasCharacter(u'a'));
    ASSERT_FALSE(style->get_font()->HasCharacter(u'b'));
    const Rect r{0, 0, 100, 20};
    Send(EventType::Layout);
    // The ID is requested by hand because the desktop handler is called directly, without the
    // field function that would normally obtain it.
    const int32_t id = GUIUtility::GetControlID(TarvoEngine::FocusType::Keyboard, r);
    // Keys go to the control that holds the keyboard, so without this every press below would be
    // ignored.
    GUIUtility::set_keyboardControl(id);
    qv::Ref<TextEditor> editor = EditorOf(id);
    qv::Ref<TarvoEngine::GUIContent> content = qv::New<TarvoEngine::GUIContent>(EditText("x"));
    // Prepares the editor as a field would and runs the handler for one key. The text is loaded
    // from the content each time, so edits carry over from press to press, while the indices live
    // on in the editor.
    auto press = [&](char16_t c, EventModifiers modifiers, bool multiline)
    {
        Key(c, TarvoEngine::KeyCode::None, modifiers);
        editor->set_text(content->get_text());
        editor->style = style;
        editor->controlID = id;
        editor->multiline = multiline;
        editor->set_position(r);
        GUI::HandleTextFieldEventForDesktop(r, id, content, multiline, -1, style, editor);
    };
    editor->set_text(EditText("x"));
    // The cursor stands behind the "x", so accepted characters are appended.
    editor->set_cursorIndex(1);
    editor->set_selectIndex(1);
    press(u'\n', EventModifiers::None, false);
    EXPECT_EQ(EditUtf8(content->get_text()), "x");
    EXPECT_EQ(Native().type, static_cast<int32_t>(EventType::KeyDown)) << "the event is kept";
    EXPECT_FALSE(GUI::get_changed());
    // Alt lets a line feed into a single-line field, and then the event is used and the change
    // reported.
    press(u'\n', EventModifiers::Alt, false);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\n");
    EXPECT_EQ(Native().type, static_cast<int32_t>(EventType::Used));
    EXPECT_TRUE(GUI::get_changed());
    press(u'b', EventModifiers::None, false);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\n") << "a character the font lacks is dropped";
    EXPECT_FALSE(GUI::get_changed());
    // The same kind of press as the one before, with a character the font has, so it was the glyph
    // that made the difference.
    press(u'a', EventModifiers::None, false);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\na");
    // In a multi-line field the line feed needs no Alt.
    press(u'\n', EventModifiers::None, true);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\na\n");
    // A tab is not inserted even in a multi-line field.
    press(u'\t', EventModifiers::None, true);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\na\n");
    // A bound key edits through the editor; another control's field reads no keys.
    Send(EventType::KeyDown, 0, 0, EventModifiers::FunctionKey);
    Event::get_current()->set_keyCode(TarvoEngine::KeyCode::Backspace);
    // No character comes with this key, so the line feed at the end can be removed by the key
    // binding alone.
    Event::get_current()->set_character(u'\0');
    GUI::HandleTextFieldEventForDesktop(r, id, content, true, -1, style, editor);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\na");
    EXPECT_TRUE(GUI::get_changed());
    // Now a different control holds the keyboard, and the 'a' that was accepted before changes
    // nothing.
    GUIUtility::set_keyboardControl(id + 1);
    press(u'a', EventModifiers::None, true);
    EXPECT_EQ(EditUtf8(content->get_text()), "x\na");
}

TEST_F(ManagedTextEditor, DesktopPointerEventsSelectWordsAndDrawTheCursor)
{
    // The input manager answers the (empty) composition string.
    auto* input =
        static_cast<InputManager*>(Object::Produce(::TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Held in an optional so that the manager can be uninstalled at a chosen point, before its
    // object is destroyed, instead of at the end of the scope.
    std::optional<ScopedManager> installed;
    installed.emplace(kInputManager, input);
    // The time manager the cursor blinks by.
    auto* time =
        static_cast<TimeManager*>(Object::Produce(::TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetTime(true);
    std::optional<ScopedManager> clock;
    clock.emplace(kTimeManager, time);
    // The device the selection and cursor quads go to.
    CreateBuiltinTextures();
    QuadRecordingDevice device;
    // Stays in place until the test returns, so the textures and materials are also destroyed with
    // this device installed.
    ScopedGlobal<GfxDevice*> deviceScope{&SetGfxDevice, &device, GetGfxDevicePtr()};
    qv::Ref<EditorStyle> style = MeasuredStyle();
    const Rect r{0, 0, 300, 20};
    Send(EventType::Layout);
    const int32_t id = GUIUtility::GetControlID(TarvoEngine::FocusType::Keyboard, r);
    qv::Ref<TextEditor> editor = EditorOf(id);
    qv::Ref<TarvoEngine::GUIContent> content = qv::New<TarvoEngine::GUIContent>(EditText("one two three"));
    // Runs one pointer pass at y = 5. The click count is written after Send, which does not touch
    // it; otherwise a drag would carry the count of the press.
    auto pass = [&](EventType type, float x, int32_t clicks)
    {
        Send(type, x, 5);
        Native().clickCount = clicks;
        editor->set_text(content->get_text());
        editor->style = style;
        editor->controlID = id;
        editor->set_position(r);
        // Runs after controlID is set, because focus is judged by comparing it with the keyboard
        // control.
        editor->DetectFocusChange();
        GUI::HandleTextFieldEventForDesktop(r, id, content, false, -1, style, editor);
    };
    // The double click below selects a word because of this skin setting.
    ASSERT_TRUE(m_Skin->get_settings()->get_doubleClickSelectsWord());
    // x = 51 gives index 5, inside "two", and the second click selects that word: cursor 7, anchor
    // 4.
    pass(EventType::MouseDown, 51, 2);
    EXPECT_EQ(GUIUtility::get_hotControl(), id);
    EXPECT_EQ(GUIUtility::get_keyboardControl(), id);
    EXPECT_EQ(editor->get_cursorIndex(), 7);
    EXPECT_EQ(editor->get_selectIndex(), 4);
    // The drag goes on in whole words: x = 101 falls in "three", so the cursor jumps to its end,
    // 13, while the anchor stays at the start of "two".
    pass(EventType::MouseDrag, 101, 0);
    EXPECT_EQ(editor->get_cursorIndex(), 13);
    EXPECT_EQ(editor->get_selectIndex(), 4);
    pass(EventType::MouseUp, 101, 0);
    // Releasing the button gives up the hot control, and the selection stays.
    EXPECT_EQ(GUIUtility::get_hotControl(), 0);
    pass(EventType::Repaint, 0, 0);
    EXPECT_EQ(EditUtf8(editor->get_text()), "one two three") << "the real text is back after drawing";
    EXPECT_EQ(EditUtf8(content->get_text()), "one two three");

    // A null text raises when the editor reads its length.
    Send(EventType::Layout);
    EXPECT_FALSE(qv::Catch([&] { GUI::TextField(r, nullptr); }).IsNull());
    EXPECT_FALSE(qv::Catch([&] { GUI::TextField(r, nullptr, 3); }).IsNull());
    // Each manager is uninstalled before its object is destroyed, so the registry never points at
    // a dead one.
    installed.reset();
    DestroySingleObject(input);
    clock.reset();
    DestroySingleObject(time);
    // Drawing created these on demand. They outlive the fixture's own cleanup, so they are
    // destroyed here; one that was not made is null and skipped.
    for (Object* made : {static_cast<Object*>(GetGUIClipMaterial()), static_cast<Object*>(GetGUIBlitMaterial()),
                         static_cast<Object*>(EnsureGUIClipTexture())})
        if (made != nullptr)
            DestroySingleObject(made);
    DestroyBuiltinTextures();
    DestroySingleObject(GetGUITextureMaterial());
    // The stored pointer is cleared as well, or the next user of this material would be given a
    // destroyed object.
    ForgetGUITextureMaterial();
}
#undef EXPECT_EDIT
