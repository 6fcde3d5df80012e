// The text fields, text areas and password fields of GUI: the engine that keeps a TextEditor per
// control ID, the on-screen keyboard path (always taken here) and the keyboard-and-pointer path.
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/TextEditor.h"

namespace TarvoEngine
{
namespace
{
// The state cache hands back an object of exactly the type asked for, so the cast holds. The first
// call for an ID makes the editor and later calls return the same one, until some other type is
// asked for under that ID and replaces it.
qv::Ref<TextEditor> TextFieldEditorOf(int32_t id)
{
    return qv::Cast<TextEditor>(GUIUtility::GetStateObject(qv::GetTypeObject(&TextEditor::s_Type), id));
}

// The text cut to the maximum length when that is 0 or more.
void TextFieldCutToMaximum(qv::Ref<GUIContent> content, int32_t maxLength)
{
    // A negative maximum means no limit and 0 empties the text. With a maximum of 5, "abcdefg"
    // becomes "abcde".
    if (maxLength >= 0 && content->get_text()->Length() > maxLength)
        content->set_text(content->get_text()->Substring(0, maxLength));
}
} // namespace

// The temporary content carries the text both ways: DoTextField reads it, the event handlers write
// the edit back into it, and the caller gets whatever it holds afterwards.
qv::Ref<System::String> GUI::TextField(Rect position, qv::Ref<System::String> text, int32_t maxLength,
                                       qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    qv::Ref<GUIContent> content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(FocusType::Keyboard, position);
    DoTextField(position, id, content, false, maxLength, style);
    return content->get_text();
}

qv::Ref<System::String> GUI::TextArea(Rect position, qv::Ref<System::String> text, int32_t maxLength,
                                      qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    qv::Ref<GUIContent> content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(FocusType::Keyboard, position);
    DoTextField(position, id, content, true, maxLength, style);
    return content->get_text();
}

// Content may hold the mask instead of the password, so its text is returned only when this field
// reports a change. On a Repaint of "abc" with mask '*' the content holds "***", no change is
// flagged, and "abc" comes back.
qv::Ref<System::String> GUI::PasswordField(Rect position, qv::Ref<System::String> password, char16_t maskChar,
                                           int32_t maxLength, qv::Ref<GUIStyle> style)
{
    GUIUtility::CheckOnGUI();
    qv::Ref<GUIContent> content = GUIContent::Temp(PasswordFieldGetStrToShow(password, maskChar));
    // The flag is cleared so that what is read after DoTextField belongs to this field alone. It
    // is then merged with the saved value, which keeps a change reported by an earlier control.
    const bool wasChanged = get_changed();
    set_changed(false);
    if (TouchScreenKeyboard::get_isSupported())
        DoTextField(position, GUIUtility::GetControlID(FocusType::Keyboard), content, false, maxLength, style, password,
                    maskChar);
    else
        DoTextField(position, GUIUtility::GetControlID(FocusType::Keyboard, position), content, false, maxLength,
                    style);
    const bool nowChanged = get_changed();
    qv::Ref<System::String> result = nowChanged ? content->get_text() : password;
    set_changed(wasChanged || nowChanged);
    return result;
}

// The mask is used only for drawing and for placing the cursor by a click. It has one character
// per password character, so an index in it is also an index in the password. Key events get the
// real text, because the edit is made on it.
qv::Ref<System::String> GUI::PasswordFieldGetStrToShow(qv::Ref<System::String> password, char16_t maskChar)
{
    const EventType type = Event::get_current()->get_type();
    if (type == EventType::Repaint || type == EventType::MouseDown)
        return System::String::Empty()->PadRight(password->Length(), maskChar);
    return password;
}

// The caller's string is the master copy. It is cut to the maximum and loaded into the kept editor
// on each call, so a text changed by the caller between events replaces what the editor held.
void GUI::DoTextField(Rect position, int32_t id, qv::Ref<GUIContent> content, bool multiline, int32_t maxLength,
                      qv::Ref<GUIStyle> style, qv::Ref<System::String> secureText, char16_t maskChar)
{
    GUIUtility::CheckOnGUI();
    TextFieldCutToMaximum(content, maxLength);
    qv::Ref<TextEditor> editor = TextFieldEditorOf(id);
    editor->set_text(content->get_text());
    editor->SaveBackup();
    editor->set_position(position);
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->DetectFocusChange();
    if (TouchScreenKeyboard::get_isSupported())
        HandleTextFieldEventForTouchscreen(position, id, content, multiline, maxLength, style, secureText, maskChar,
                                           editor);
    else
        HandleTextFieldEventForDesktop(position, id, content, multiline, maxLength, style, editor);
    // This comes after the handler so that it sees any cursor move or edit just made. An early
    // return in the desktop handler still gets here.
    editor->UpdateScrollOffsetIfNeeded(Event::get_current());
}

// Key events are not handled here. Typed text comes from the keyboard object, which MouseDown
// opens and Repaint polls.
void GUI::HandleTextFieldEventForTouchscreen(Rect position, int32_t id, qv::Ref<GUIContent> content, bool multiline,
                                             int32_t maxLength, qv::Ref<GUIStyle> style,
                                             qv::Ref<System::String> secureText, char16_t maskChar,
                                             qv::Ref<TextEditor> editor)
{
    qv::Ref<Event> current = Event::get_current();
    switch (current->get_type())
    {
    case EventType::Repaint:
    {
        // While the keyboard is open, its text is copied into the content on each Repaint, so a
        // plain text field returns the text as it is typed. The changed flag is raised only at the
        // end, and dropping the reference makes that happen once.
        if (!editor->keyboardOnScreen.IsNull())
        {
            qv::Ref<TouchScreenKeyboard> keyboard = editor->keyboardOnScreen;
            // After a cancel the keyboard answers the text it was opened with: the edit is dropped
            // and nothing counts as changed.
            content->set_text(keyboard->get_text());
            TextFieldCutToMaximum(content, maxLength);
            if (keyboard->get_done())
            {
                editor->keyboardOnScreen = nullptr;
                if (!keyboard->get_wasCanceled())
                    set_changed(true);
            }
        }
        // The mask goes in just for the draw. The clear text is put back afterwards because the
        // content is what the caller reads as the result.
        qv::Ref<System::String> clearText = content->get_text();
        if (!secureText.IsNull())
            content->set_text(PasswordFieldGetStrToShow(clearText, maskChar));
        style->Draw(position, content, id, false);
        content->set_text(clearText);
        break;
    }
    case EventType::MouseDown:
    {
        if (!position.Contains(current->get_mousePosition()))
            break;
        GUIUtility::set_hotControl(id);
        Statics& statics = S();
        // -1 stands for no field. The field touched before loses its keyboard reference, otherwise
        // its next Repaint would go on reading a keyboard while this field opens its own.
        if (statics.s_HotTextField != -1 && statics.s_HotTextField != id)
            TextFieldEditorOf(statics.s_HotTextField)->keyboardOnScreen = nullptr;
        statics.s_HotTextField = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // A password field's content holds the mask during MouseDown, so the keyboard has to be
        // opened with secureText, the real password. A non-null secureText also sets the last
        // argument.
        editor->keyboardOnScreen =
            TouchScreenKeyboard::Open(secureText.IsNull() ? content->get_text() : secureText,
                                      TouchScreenKeyboardType::Default, true, multiline, !secureText.IsNull());
        current->Use();
        break;
    }
    default:
        break;
    }
}

// A break leads to the common steps after the switch, while a return skips them and leaves the
// event unused.
void GUI::HandleTextFieldEventForDesktop(Rect position, int32_t id, qv::Ref<GUIContent> content, bool multiline,
                                         int32_t maxLength, qv::Ref<GUIStyle> style, qv::Ref<TextEditor> editor)
{
    qv::Ref<Event> current = Event::get_current();
    bool change = false;
    switch (current->get_type())
    {
    case EventType::MouseDown:
        if (!position.Contains(current->get_mousePosition()))
            break;
        GUIUtility::set_hotControl(id);
        GUIUtility::set_keyboardControl(id);
        editor->m_HasFocus = true;
        editor->MoveCursorToPosition(current->get_mousePosition());
        // The second and third click each come with their own count, and the skin can turn off
        // either selection. The editor is also switched to whole-word dragging, which lasts until
        // MouseUp.
        if (current->get_clickCount() == 2 && get_skin()->get_settings()->get_doubleClickSelectsWord())
        {
            editor->SelectCurrentWord();
            editor->DblClickSnap(TextEditor::DblClickSnapping::Words);
            editor->MouseDragSelectsWholeWords(true);
        }
        if (current->get_clickCount() == 3 && get_skin()->get_settings()->get_tripleClickSelectsLine())
        {
            editor->SelectCurrentParagraph();
            editor->MouseDragSelectsWholeWords(true);
            editor->DblClickSnap(TextEditor::DblClickSnapping::Paragraphs);
        }
        current->Use();
        break;
    case EventType::MouseUp:
        // Only the field that took the press holds the hot control, so it gets the release and the
        // drags even when the pointer has left its rectangle.
        if (GUIUtility::get_hotControl() != id)
            break;
        editor->MouseDragSelectsWholeWords(false);
        GUIUtility::set_hotControl(0);
        current->Use();
        break;
    case EventType::MouseDrag:
        if (GUIUtility::get_hotControl() != id)
            break;
        if (current->get_shift())
            editor->MoveCursorToPosition(current->get_mousePosition());
        else
            editor->SelectToPosition(current->get_mousePosition());
        current->Use();
        break;
    case EventType::KeyDown:
    {
        if (GUIUtility::get_keyboardControl() != id)
            return;
        // The editor tries the key first, and only a key it does not handle is treated as a
        // character to insert.
        if (editor->HandleKeyEvent(current))
        {
            current->Use();
            change = true;
            content->set_text(editor->get_text());
            break;
        }
        const char16_t character = current->get_character();
        // A tab is not inserted here, and the event stays unused for other code to act on.
        if (current->get_keyCode() == KeyCode::Tab || character == u'\t')
            return;
        // In a single-line field a newline is left unused, unless Alt is held: then it passes on
        // and is inserted below.
        if (character == u'\n' && !multiline && !current->get_alt())
            return;
        // The style may have no font, or one whose native object is gone, so the skin's font
        // stands in for the glyph check.
        qv::Ref<Font> font = style->get_font();
        if (font.IsNull() || !font->IsNativeObjectAlive())
            font = get_skin()->get_font();
        // The newline is accepted by name, so it does not depend on the font having a glyph for
        // it.
        if (font->HasCharacter(character) || character == u'\n')
        {
            editor->Insert(character);
            change = true;
            break;
        }
        // A key event without a character can belong to an input method that is still composing.
        // The selected text is then removed to make room for the composition, and this counts as a
        // change.
        if (character == u'\0')
        {
            qv::Ref<System::String> composition = Input::get_compositionString();
            if (!composition.IsNull() && composition->Length() > 0)
            {
                editor->ReplaceSelection(System::String::Empty());
                change = true;
            }
            current->Use();
        }
        break;
    }
    // The focused field is drawn by its editor, which adds the cursor. It is passed the content's
    // text rather than its own, so a password appears masked.
    case EventType::Repaint:
        if (GUIUtility::get_keyboardControl() == id)
            editor->DrawCursor(content->get_text());
        else
            style->Draw(position, content, id, false);
        break;
    default:
        break;
    }
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    // The cut comes after the edit. With a maximum of 3, typing "d" after "abc" gives "abcd" in
    // the editor but "abc" in the content, and the next call loads "abc" back into the editor.
    if (change)
    {
        set_changed(true);
        content->set_text(editor->get_text());
        TextFieldCutToMaximum(content, maxLength);
        current->Use();
    }
}
} // namespace TarvoEngine
