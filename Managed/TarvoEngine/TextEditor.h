#pragma once
// The editing state of one immediate-mode text field: its text (in a content of its own), cursor
// and anchor, field rectangle and style, scroll offset and focus. The GUI's text fields keep one per
// control ID in the state-object cache and copy the field's text in before every event. The
// editing operations keep both indices inside the text; the word rules read the class library's
// Unicode classes; the key bindings are built once for the run. Main thread only.
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"

namespace TarvoEngine
{
class TextEditor;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/TextEditor.api.h"

namespace TarvoEngine
{
#define TARVO_TEXT_EDITOR_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TouchScreenKeyboard>, keyboardOnScreen, )                                                        \
    F(public, int32_t, controlID, )                                                                                    \
    F(public, qv::Ref<GUIStyle>, style, GUIStyle::get_none())                                                          \
    F(public, bool, multiline, )                                                                                       \
    F(public, bool, isPasswordField, )                                                                                 \
    F(public, bool, m_HasFocus, )                                                                                      \
    F(public, Vector2, scrollOffset, )                                                                                 \
    F(private, qv::Ref<GUIContent>, m_Content, qv::New<GUIContent>())                                                  \
    F(private, Rect, m_Position, )                                                                                     \
    F(private, int32_t, m_CursorIndex, )                                                                               \
    F(private, int32_t, m_SelectIndex, )                                                                               \
    F(private, bool, m_RevealCursor, )                                                                                 \
    F(public, Vector2, graphicalCursorPos, )                                                                           \
    F(public, Vector2, graphicalSelectCursorPos, )                                                                     \
    F(private, bool, m_MouseDragSelectsWholeWords, )                                                                   \
    F(private, int32_t, m_DblClickInitPos, )                                                                           \
    F(private, TextEditorDblClickSnapping, m_DblClickSnap, )                                                           \
    F(private, bool, m_bJustSelected, )                                                                                \
    F(private, qv::Ref<System::String>, oldText, )                                                                     \
    F(private, int32_t, oldPos, )                                                                                      \
    F(private, int32_t, oldSelectPos, )
class TextEditor final : public System::Object
{
    QV_CLASS(TextEditor, System::Object)
    QV_FIELDS(TextEditor, TARVO_TEXT_EDITOR_FIELDS)
  public:
    using DblClickSnapping = TextEditorDblClickSnapping;
    using CharacterType = TextEditorCharacterType;
    QV_API_TarvoEngine_TextEditor

        // The content's text; setting it clamps both indices (no reveal).
        qv::Ref<System::String>
        get_text()
    {
        return m_Content->get_text();
    }
    void set_text(qv::Ref<System::String> value);
    Rect get_position() const { return m_Position; }
    // An unchanged rectangle does nothing; a new one re-runs the scroll update.
    void set_position(Rect value);
    // Clamped; a changed cursor must be brought into view.
    void set_cursorIndex(int32_t value);
    void set_selectIndex(int32_t value);
    bool get_revealCursor() const { return m_RevealCursor; }
    qv::Ref<System::String> get_oldText() const { return oldText; }

    // ---- Editing entry points of the GUI ----
    bool HandleKeyEvent(qv::Ref<Event> e);
    bool DeleteSelection();
    void ReplaceSelection(qv::Ref<System::String> replace);
    void Insert(char16_t c);
    void SaveBackup();
    void OnFocus();
    void OnLostFocus();
    // Runs one operation (the cursor is revealed first); true only when a deleting or pasting
    // operation changed the text. A value without an operation is logged.
    bool PerformOperation(TextEditOp operation);
    static void MapKey(qv::Ref<System::String> key, TextEditOp action);
    static void InitKeyActions();
    static qv::Ref<System::String> ReplaceNewlinesWithSpaces(qv::Ref<System::String> value);

    // ---- The operations ----
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveLineStart();
    void MoveLineEnd();
    void MoveTextStart();
    void MoveTextEnd();
    void MoveGraphicalLineStart();
    void MoveGraphicalLineEnd();
    void MoveWordLeft();
    void MoveWordRight();
    void MoveParagraphForward();
    void MoveParagraphBackward();
    void MoveToStartOfNextWord();
    void MoveToStartOfPreviousWord();
    void SelectLeft();
    void SelectRight();
    void SelectUp();
    void SelectDown();
    void SelectTextStart();
    void SelectTextEnd();
    void ExpandSelectGraphicalLineStart();
    void ExpandSelectGraphicalLineEnd();
    void SelectGraphicalLineStart();
    void SelectGraphicalLineEnd();
    void SelectWordLeft();
    void SelectWordRight();
    void SelectToStartOfPreviousWord();
    void SelectToStartOfNextWord();
    void SelectParagraphBackward();
    void SelectParagraphForward();
    bool Delete();
    bool Backspace();
    bool DeleteWordBack();
    bool DeleteWordForward();
    bool DeleteLineBack();
    bool Cut();
    void Copy();
    bool Paste();
    void SelectAll();
    void SelectNone();

    // ---- Word and line rules ----
    static CharacterType ClassifyChar(char16_t c);
    static bool IsLetterLikeChar(char16_t c);
    int32_t ClampTextIndex(int32_t index);
    int32_t IndexOfEndOfLine(int32_t startIndex);
    int32_t FindNextSeperator(int32_t startPos);
    int32_t FindPrevSeperator(int32_t startPos);
    int32_t FindStartOfNextWord(int32_t p);
    int32_t FindStartOfPreviousWord(int32_t p);
    int32_t FindEndOfClassification(int32_t p, int32_t dir);
    int32_t GetGraphicalLineStart(int32_t p);
    int32_t GetGraphicalLineEnd(int32_t p);
    void GrabGraphicalCursorPos();

    // ---- Focus, pointer selection, scrolling and drawing ----
    void DetectFocusChange();
    void MoveCursorToPosition(Vector2 cursorPosition);
    void SelectToPosition(Vector2 cursorPosition);
    void MouseDragSelectsWholeWords(bool on);
    void DblClickSnap(DblClickSnapping snapping);
    void SelectCurrentWord();
    void SelectCurrentParagraph();
    void UpdateScrollOffsetIfNeeded(qv::Ref<Event> evt);
    void UpdateScrollOffset();
    void DrawCursor(qv::Ref<System::String> newText);

  private:
    qv::Ref<System::String> Text() { return m_Content->get_text(); }
    int32_t Length() { return Text()->Length(); }
    // The last line feed at or before index (-1 for none or an index below 0).
    int32_t LastLineFeedAtOrBefore(int32_t index);
    Vector2 CursorPixelPosition(Rect rect, int32_t index);
    int32_t CursorStringIndex(Vector2 pixel);
};
#undef TARVO_TEXT_EDITOR_FIELDS
} // namespace TarvoEngine
