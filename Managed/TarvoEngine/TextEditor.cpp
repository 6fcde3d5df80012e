#include "Managed/TarvoEngine/TextEditor.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/ClassLibrary/System/Text/StringExtras.h"

#include <algorithm>
#include <string>
#include <utility>

QV_DEFINE_TYPE(TarvoEngine::TextEditor, "TarvoEngine", "TextEditor") {}

namespace TarvoEngine
{
namespace
{
qv::Ref<System::String> EditorText(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}

// Bindings 12-37: the key descriptions of the desktop families (modifier prefixes & Alt, ^ Control,
// % Command, # Shift).
struct EditorBinding
{
    const char* key;
    TextEditOp op;
};
constexpr EditorBinding kEditorCommonBindings[] = {
    {"left", TextEditOp::MoveLeft},       {"right", TextEditOp::MoveRight},      {"up", TextEditOp::MoveUp},
    {"down", TextEditOp::MoveDown},       {"#left", TextEditOp::SelectLeft},     {"#right", TextEditOp::SelectRight},
    {"#up", TextEditOp::SelectUp},        {"#down", TextEditOp::SelectDown},     {"delete", TextEditOp::Delete},
    {"backspace", TextEditOp::Backspace}, {"#backspace", TextEditOp::Backspace},
};
constexpr EditorBinding kEditorDesktopBindings[] = {
    {"home", TextEditOp::MoveGraphicalLineStart},
    {"end", TextEditOp::MoveGraphicalLineEnd},
    {"%left", TextEditOp::MoveWordLeft},
    {"%right", TextEditOp::MoveWordRight},
    {"%up", TextEditOp::MoveParagraphBackward},
    {"%down", TextEditOp::MoveParagraphForward},
    {"^left", TextEditOp::MoveToStartOfPreviousWord},
    {"^right", TextEditOp::MoveToStartOfNextWord},
    {"^up", TextEditOp::MoveParagraphBackward},
    {"^down", TextEditOp::MoveParagraphForward},
    {"#^left", TextEditOp::SelectToStartOfPreviousWord},
    {"#^right", TextEditOp::SelectToStartOfNextWord},
    {"#^up", TextEditOp::SelectParagraphBackward},
    {"#^down", TextEditOp::SelectParagraphForward},
    {"#home", TextEditOp::SelectGraphicalLineStart},
    {"#end", TextEditOp::SelectGraphicalLineEnd},
    {"^delete", TextEditOp::DeleteWordForward},
    {"^backspace", TextEditOp::DeleteWordBack},
    {"%backspace", TextEditOp::DeleteLineBack},
    {"^a", TextEditOp::SelectAll},
    {"^x", TextEditOp::Cut},
    {"^c", TextEditOp::Copy},
    {"^v", TextEditOp::Paste},
    {"#delete", TextEditOp::Cut},
    {"^insert", TextEditOp::Copy},
    {"#insert", TextEditOp::Paste},
};
} // namespace

// ---- State ----

void TextEditor::set_text(qv::Ref<System::String> value)
{
    m_Content->set_text(value);
    m_CursorIndex = ClampTextIndex(m_CursorIndex);
    m_SelectIndex = ClampTextIndex(m_SelectIndex);
}

void TextEditor::set_position(Rect value)
{
    if (m_Position == value)
        return;
    m_Position = value;
    UpdateScrollOffset();
}

void TextEditor::set_cursorIndex(int32_t value)
{
    const int32_t old = m_CursorIndex;
    m_CursorIndex = ClampTextIndex(value);
    if (m_CursorIndex != old)
        m_RevealCursor = true;
}

void TextEditor::set_selectIndex(int32_t value)
{
    m_SelectIndex = ClampTextIndex(value);
}

int32_t TextEditor::ClampTextIndex(int32_t index)
{
    return std::clamp(index, 0, Length());
}

int32_t TextEditor::LastLineFeedAtOrBefore(int32_t index)
{
    qv::Ref<System::String> t = Text();
    // An index past the end reads from the last character (the library would raise instead).
    for (int32_t p = std::min(index, t->Length() - 1); p >= 0; --p)
        if (t->Chars()[p] == u'\n')
            return p;
    return -1;
}

Vector2 TextEditor::CursorPixelPosition(Rect rect, int32_t index)
{
    return style->GetCursorPixelPosition(rect, m_Content, index);
}

int32_t TextEditor::CursorStringIndex(Vector2 pixel)
{
    return style->GetCursorStringIndex(m_Position, m_Content, pixel);
}

// ---- Editing entry points ----

bool TextEditor::HandleKeyEvent(qv::Ref<Event> e)
{
    InitKeyActions();
    const EventModifiers modifiers = e->get_modifiers();
    e->set_modifiers(
        static_cast<EventModifiers>(static_cast<int32_t>(modifiers) & ~static_cast<int32_t>(EventModifiers::CapsLock)));
    TextEditOp op{};
    const bool bound = S().s_Keyactions->TryGetValue(e, op);
    if (bound)
        PerformOperation(op);
    e->set_modifiers(modifiers);
    return bound;
}

bool TextEditor::DeleteSelection()
{
    qv::Ref<System::String> t = Text();
    const int32_t length = t->Length();
    if (m_CursorIndex == m_SelectIndex)
        return false;
    if (m_CursorIndex < m_SelectIndex)
    {
        set_text(System::String::Concat(t->Substring(0, m_CursorIndex),
                                        t->Substring(m_SelectIndex, length - m_SelectIndex)));
        set_selectIndex(m_CursorIndex);
    }
    else
    {
        set_text(System::String::Concat(t->Substring(0, m_SelectIndex),
                                        t->Substring(m_CursorIndex, length - m_CursorIndex)));
        set_cursorIndex(m_SelectIndex);
    }
    return true;
}

void TextEditor::ReplaceSelection(qv::Ref<System::String> replace)
{
    DeleteSelection();
    set_text(Text()->Insert(m_CursorIndex, replace));
    const int32_t end = m_CursorIndex + replace->Length();
    set_cursorIndex(end);
    set_selectIndex(end);
}

void TextEditor::Insert(char16_t c)
{
    ReplaceSelection(System::String::FromUtf16(&c, 1));
}

void TextEditor::SaveBackup()
{
    oldText = Text();
    oldPos = m_CursorIndex;
    oldSelectPos = m_SelectIndex;
}

void TextEditor::OnFocus()
{
    if (multiline)
    {
        set_cursorIndex(0);
        set_selectIndex(0);
    }
    else
    {
        SelectAll();
    }
    m_HasFocus = true;
}

void TextEditor::OnLostFocus()
{
    m_HasFocus = false;
    scrollOffset = Vector2{0, 0};
}

qv::Ref<System::String> TextEditor::ReplaceNewlinesWithSpaces(qv::Ref<System::String> value)
{
    value = value->Replace(EditorText("\r\n"), EditorText(" "));
    value = value->Replace(u'\n', u' ');
    return value->Replace(u'\r', u' ');
}

void TextEditor::MapKey(qv::Ref<System::String> key, TextEditOp action)
{
    S().s_Keyactions->set_Item(Event::KeyboardEvent(key), action);
}

void TextEditor::InitKeyActions()
{
    if (!S().s_Keyactions.IsNull())
        return;
    S().s_Keyactions = qv::New<System::Collections::Generic::Dictionary<qv::Ref<Event>, TextEditOp>>();
    for (const EditorBinding& b : kEditorCommonBindings)
        MapKey(EditorText(b.key), b.op);
    // Every family this program reports (always Other) takes the desktop bindings.
    (void)SystemInfo::get_operatingSystemFamily();
    for (const EditorBinding& b : kEditorDesktopBindings)
        MapKey(EditorText(b.key), b.op);
}

bool TextEditor::PerformOperation(TextEditOp operation)
{
    m_RevealCursor = true;
    switch (operation)
    {
    case TextEditOp::MoveLeft:
        MoveLeft();
        break;
    case TextEditOp::MoveRight:
        MoveRight();
        break;
    case TextEditOp::MoveUp:
        MoveUp();
        break;
    case TextEditOp::MoveDown:
        MoveDown();
        break;
    case TextEditOp::MoveLineStart:
        MoveLineStart();
        break;
    case TextEditOp::MoveLineEnd:
        MoveLineEnd();
        break;
    case TextEditOp::MoveTextStart:
        MoveTextStart();
        break;
    case TextEditOp::MoveTextEnd:
        MoveTextEnd();
        break;
    case TextEditOp::MoveGraphicalLineStart:
        MoveGraphicalLineStart();
        break;
    case TextEditOp::MoveGraphicalLineEnd:
        MoveGraphicalLineEnd();
        break;
    case TextEditOp::MoveWordLeft:
        MoveWordLeft();
        break;
    case TextEditOp::MoveWordRight:
        MoveWordRight();
        break;
    case TextEditOp::MoveParagraphForward:
        MoveParagraphForward();
        break;
    case TextEditOp::MoveParagraphBackward:
        MoveParagraphBackward();
        break;
    case TextEditOp::MoveToStartOfNextWord:
        MoveToStartOfNextWord();
        break;
    case TextEditOp::MoveToStartOfPreviousWord:
        MoveToStartOfPreviousWord();
        break;
    case TextEditOp::SelectLeft:
        SelectLeft();
        break;
    case TextEditOp::SelectRight:
        SelectRight();
        break;
    case TextEditOp::SelectUp:
        SelectUp();
        break;
    case TextEditOp::SelectDown:
        SelectDown();
        break;
    case TextEditOp::SelectTextStart:
        SelectTextStart();
        break;
    case TextEditOp::SelectTextEnd:
        SelectTextEnd();
        break;
    case TextEditOp::ExpandSelectGraphicalLineStart:
        ExpandSelectGraphicalLineStart();
        break;
    case TextEditOp::ExpandSelectGraphicalLineEnd:
        ExpandSelectGraphicalLineEnd();
        break;
    case TextEditOp::SelectGraphicalLineStart:
        SelectGraphicalLineStart();
        break;
    case TextEditOp::SelectGraphicalLineEnd:
        SelectGraphicalLineEnd();
        break;
    case TextEditOp::SelectWordLeft:
        SelectWordLeft();
        break;
    case TextEditOp::SelectWordRight:
        SelectWordRight();
        break;
    case TextEditOp::SelectToStartOfPreviousWord:
        SelectToStartOfPreviousWord();
        break;
    case TextEditOp::SelectToStartOfNextWord:
        SelectToStartOfNextWord();
        break;
    case TextEditOp::SelectParagraphBackward:
        SelectParagraphBackward();
        break;
    case TextEditOp::SelectParagraphForward:
        SelectParagraphForward();
        break;
    case TextEditOp::Delete:
        return Delete();
    case TextEditOp::Backspace:
        return Backspace();
    case TextEditOp::DeleteWordBack:
        return DeleteWordBack();
    case TextEditOp::DeleteWordForward:
        return DeleteWordForward();
    case TextEditOp::DeleteLineBack:
        return DeleteLineBack();
    case TextEditOp::Cut:
        return Cut();
    case TextEditOp::Copy:
        Copy();
        break;
    case TextEditOp::Paste:
        return Paste();
    case TextEditOp::SelectAll:
        SelectAll();
        break;
    case TextEditOp::SelectNone:
        SelectNone();
        break;
    default:
        Debug::Log(
            System::String::Concat(EditorText("TextEditor: no operation for value "),
                                   System::String::FromUtf8(std::to_string(static_cast<int32_t>(operation)).c_str())));
        break;
    }
    return false;
}

// ---- The operations ----

void TextEditor::MoveLeft()
{
    if (m_CursorIndex == m_SelectIndex)
    {
        set_cursorIndex(m_CursorIndex - 1);
        set_selectIndex(m_CursorIndex);
    }
    else if (m_CursorIndex < m_SelectIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::MoveRight()
{
    if (m_CursorIndex == m_SelectIndex)
    {
        set_cursorIndex(m_CursorIndex + 1);
        DetectFocusChange();
        set_selectIndex(m_CursorIndex);
    }
    else if (m_CursorIndex > m_SelectIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
}

void TextEditor::MoveUp()
{
    if (m_SelectIndex < m_CursorIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
    GrabGraphicalCursorPos();
    graphicalCursorPos.y -= 1.0f;
    const int32_t index = CursorStringIndex(graphicalCursorPos);
    set_cursorIndex(index);
    set_selectIndex(index);
}

void TextEditor::MoveDown()
{
    if (m_SelectIndex > m_CursorIndex)
        set_selectIndex(m_CursorIndex);
    else
        set_cursorIndex(m_SelectIndex);
    GrabGraphicalCursorPos();
    graphicalCursorPos.y += style->get_lineHeight() + 5.0f;
    const int32_t index = CursorStringIndex(graphicalCursorPos);
    set_cursorIndex(index);
    set_selectIndex(index);
}

void TextEditor::MoveLineStart()
{
    const int32_t p = LastLineFeedAtOrBefore(std::min(m_CursorIndex, m_SelectIndex) - 1) + 1;
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::MoveLineEnd()
{
    const int32_t p = IndexOfEndOfLine(std::max(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::MoveTextStart()
{
    set_cursorIndex(0);
    set_selectIndex(0);
}

void TextEditor::MoveTextEnd()
{
    set_cursorIndex(Length());
    set_selectIndex(Length());
}

void TextEditor::MoveGraphicalLineStart()
{
    const int32_t p = GetGraphicalLineStart(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::MoveGraphicalLineEnd()
{
    const int32_t p = GetGraphicalLineEnd(std::max(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::MoveWordLeft()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(FindPrevSeperator(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveWordRight()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    set_cursorIndex(FindNextSeperator(m_CursorIndex));
    set_selectIndex(m_CursorIndex);
}

void TextEditor::MoveParagraphForward()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    if (m_CursorIndex < Length())
    {
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
        set_selectIndex(m_CursorIndex);
    }
}

void TextEditor::MoveParagraphBackward()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    const int32_t p = m_CursorIndex > 1 ? LastLineFeedAtOrBefore(m_CursorIndex - 2) + 1 : 0;
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::MoveToStartOfNextWord()
{
    if (m_CursorIndex != m_SelectIndex)
    {
        MoveRight();
        return;
    }
    const int32_t p = FindStartOfNextWord(m_CursorIndex);
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::MoveToStartOfPreviousWord()
{
    if (m_CursorIndex != m_SelectIndex)
    {
        MoveLeft();
        return;
    }
    const int32_t p = FindStartOfPreviousWord(m_CursorIndex);
    set_cursorIndex(p);
    set_selectIndex(p);
}

void TextEditor::SelectLeft()
{
    if (m_bJustSelected && m_SelectIndex < m_CursorIndex)
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    m_bJustSelected = false;
    set_cursorIndex(m_CursorIndex - 1);
}

void TextEditor::SelectRight()
{
    if (m_bJustSelected && m_CursorIndex < m_SelectIndex)
    {
        const int32_t cursor = m_CursorIndex;
        set_cursorIndex(m_SelectIndex);
        set_selectIndex(cursor);
    }
    m_bJustSelected = false;
    set_cursorIndex(m_CursorIndex + 1);
}

void TextEditor::SelectUp()
{
    GrabGraphicalCursorPos();
    graphicalCursorPos.y -= 1.0f;
    set_cursorIndex(CursorStringIndex(graphicalCursorPos));
}

void TextEditor::SelectDown()
{
    GrabGraphicalCursorPos();
    graphicalCursorPos.y += style->get_lineHeight() + 5.0f;
    set_cursorIndex(CursorStringIndex(graphicalCursorPos));
}

void TextEditor::SelectTextStart()
{
    set_cursorIndex(0);
}

void TextEditor::SelectTextEnd()
{
    set_cursorIndex(Length());
}

void TextEditor::ExpandSelectGraphicalLineStart()
{
    if (m_CursorIndex < m_SelectIndex)
    {
        set_cursorIndex(GetGraphicalLineStart(m_CursorIndex));
        return;
    }
    const int32_t cursor = m_CursorIndex;
    set_cursorIndex(GetGraphicalLineStart(m_SelectIndex));
    set_selectIndex(cursor);
}

void TextEditor::ExpandSelectGraphicalLineEnd()
{
    if (m_CursorIndex > m_SelectIndex)
    {
        set_cursorIndex(GetGraphicalLineEnd(m_CursorIndex));
        return;
    }
    const int32_t cursor = m_CursorIndex;
    set_cursorIndex(GetGraphicalLineEnd(m_SelectIndex));
    set_selectIndex(cursor);
}

void TextEditor::SelectGraphicalLineStart()
{
    set_cursorIndex(GetGraphicalLineStart(m_CursorIndex));
}

void TextEditor::SelectGraphicalLineEnd()
{
    set_cursorIndex(GetGraphicalLineEnd(m_CursorIndex));
}

void TextEditor::SelectWordLeft()
{
    const int32_t anchor = m_SelectIndex;
    const int32_t cursor = m_CursorIndex;
    m_SelectIndex = m_CursorIndex;
    MoveWordLeft();
    m_SelectIndex = anchor;
    if (cursor > anchor)
        set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
}

void TextEditor::SelectWordRight()
{
    const int32_t anchor = m_SelectIndex;
    const int32_t cursor = m_CursorIndex;
    m_SelectIndex = m_CursorIndex;
    MoveWordRight();
    m_SelectIndex = anchor;
    if (cursor < anchor)
        set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
}

void TextEditor::SelectToStartOfPreviousWord()
{
    set_cursorIndex(FindStartOfPreviousWord(m_CursorIndex));
}

void TextEditor::SelectToStartOfNextWord()
{
    set_cursorIndex(FindStartOfNextWord(m_CursorIndex));
}

void TextEditor::SelectParagraphBackward()
{
    if (m_CursorIndex > 1)
    {
        const bool wasAfter = m_CursorIndex > m_SelectIndex;
        set_cursorIndex(LastLineFeedAtOrBefore(m_CursorIndex - 2) + 1);
        if (wasAfter && m_CursorIndex < m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
        return;
    }
    set_cursorIndex(0);
    set_selectIndex(0);
}

void TextEditor::SelectParagraphForward()
{
    if (m_CursorIndex >= Length())
        return;
    const bool wasBefore = m_CursorIndex < m_SelectIndex;
    set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
    if (wasBefore && m_CursorIndex > m_SelectIndex)
        set_cursorIndex(m_SelectIndex);
}

bool TextEditor::Delete()
{
    if (m_CursorIndex != m_SelectIndex)
        return DeleteSelection();
    if (m_CursorIndex >= Length())
        return false;
    set_text(Text()->Remove(m_CursorIndex, 1));
    return true;
}

bool TextEditor::Backspace()
{
    if (m_CursorIndex != m_SelectIndex)
        return DeleteSelection();
    if (m_CursorIndex <= 0)
        return false;
    const int32_t p = m_CursorIndex - 1;
    set_text(Text()->Remove(p, 1));
    set_cursorIndex(p);
    set_selectIndex(p);
    return true;
}

bool TextEditor::DeleteWordBack()
{
    if (m_CursorIndex != m_SelectIndex)
        return DeleteSelection();
    const int32_t p = FindStartOfPreviousWord(m_CursorIndex);
    if (p == m_CursorIndex)
        return false;
    set_text(Text()->Remove(p, m_CursorIndex - p));
    set_cursorIndex(p);
    set_selectIndex(p);
    return true;
}

bool TextEditor::DeleteWordForward()
{
    if (m_CursorIndex != m_SelectIndex)
        return DeleteSelection();
    const int32_t p = FindStartOfNextWord(m_CursorIndex);
    if (m_CursorIndex >= Length())
        return false;
    set_text(Text()->Remove(m_CursorIndex, p - m_CursorIndex));
    return true;
}

bool TextEditor::DeleteLineBack()
{
    if (m_CursorIndex != m_SelectIndex)
        return DeleteSelection();
    const int32_t p = LastLineFeedAtOrBefore(m_CursorIndex - 1) + 1;
    if (p == m_CursorIndex)
        return false;
    set_text(Text()->Remove(p, m_CursorIndex - p));
    set_cursorIndex(p);
    set_selectIndex(p);
    return true;
}

bool TextEditor::Cut()
{
    if (isPasswordField)
        return false;
    Copy();
    return DeleteSelection();
}

void TextEditor::Copy()
{
    if (m_CursorIndex == m_SelectIndex || isPasswordField)
        return;
    const int32_t from = std::min(m_CursorIndex, m_SelectIndex);
    const int32_t to = std::max(m_CursorIndex, m_SelectIndex);
    GUIUtility::set_systemCopyBuffer(Text()->Substring(from, to - from));
}

bool TextEditor::Paste()
{
    qv::Ref<System::String> pasted = GUIUtility::get_systemCopyBuffer();
    if (!pasted.IsNull() && pasted->Length() == 0)
        return false;
    if (!multiline)
        pasted = ReplaceNewlinesWithSpaces(pasted);
    ReplaceSelection(pasted);
    return true;
}

void TextEditor::SelectAll()
{
    set_cursorIndex(0);
    set_selectIndex(Length());
}

void TextEditor::SelectNone()
{
    set_selectIndex(m_CursorIndex);
}

// ---- Word and line rules ----

TextEditor::CharacterType TextEditor::ClassifyChar(char16_t c)
{
    if (System::Char::IsWhiteSpace(c))
        return CharacterType::WhiteSpace;
    if (System::Char::IsLetterOrDigit(c) || c == u'\'')
        return CharacterType::LetterLike;
    return CharacterType::Symbol;
}

bool TextEditor::IsLetterLikeChar(char16_t c)
{
    return System::Char::IsLetterOrDigit(c) || c == u'\'';
}

int32_t TextEditor::IndexOfEndOfLine(int32_t startIndex)
{
    const int32_t p = Text()->IndexOf(u'\n', startIndex);
    return p == -1 ? Length() : p;
}

int32_t TextEditor::FindNextSeperator(int32_t startPos)
{
    qv::Ref<System::String> t = Text();
    const char16_t* chars = t->Chars();
    const int32_t n = t->Length();
    while (startPos < n && !IsLetterLikeChar(chars[startPos]))
        ++startPos;
    while (startPos < n && IsLetterLikeChar(chars[startPos]))
        ++startPos;
    return startPos;
}

int32_t TextEditor::FindPrevSeperator(int32_t startPos)
{
    qv::Ref<System::String> t = Text();
    const char16_t* chars = t->Chars();
    --startPos;
    while (startPos > 0 && !IsLetterLikeChar(chars[startPos]))
        --startPos;
    if (startPos < 0)
        return 0;
    while (startPos >= 0 && IsLetterLikeChar(chars[startPos]))
        --startPos;
    return startPos + 1;
}

int32_t TextEditor::FindStartOfNextWord(int32_t p)
{
    qv::Ref<System::String> t = Text();
    const char16_t* chars = t->Chars();
    const int32_t n = t->Length();
    if (p >= n)
        return n;
    const CharacterType k = ClassifyChar(chars[p]);
    if (k != CharacterType::WhiteSpace)
    {
        ++p;
        while (p < n && ClassifyChar(chars[p]) == k)
            ++p;
    }
    else if (chars[p] == u'\t' || chars[p] == u'\n')
        return p + 1;
    if (p == n)
        return n;
    if (chars[p] == u' ')
        while (p < n && System::Char::IsWhiteSpace(chars[p]))
            ++p;
    return p;
}

int32_t TextEditor::FindStartOfPreviousWord(int32_t p)
{
    qv::Ref<System::String> t = Text();
    const char16_t* chars = t->Chars();
    if (p <= 0)
        return 0;
    p = std::min(p, t->Length()) - 1;
    while (p > 0 && chars[p] == u' ')
        --p;
    const CharacterType k = ClassifyChar(chars[p]);
    if (k != CharacterType::WhiteSpace)
        while (p > 0 && ClassifyChar(chars[p - 1]) == k)
            --p;
    return p;
}

int32_t TextEditor::FindEndOfClassification(int32_t p, int32_t dir)
{
    qv::Ref<System::String> t = Text();
    const char16_t* chars = t->Chars();
    const int32_t n = t->Length();
    if (p < 0 || p >= n)
        return p;
    const CharacterType k = ClassifyChar(chars[p]);
    do
    {
        p += dir;
        if (p < 0)
            return 0;
        if (p >= n)
            return n;
    } while (ClassifyChar(chars[p]) == k);
    return dir == 1 ? p : p + 1;
}

int32_t TextEditor::GetGraphicalLineStart(int32_t p)
{
    Vector2 point = CursorPixelPosition(m_Position, p);
    point.x = 0.0f;
    return CursorStringIndex(point);
}

int32_t TextEditor::GetGraphicalLineEnd(int32_t p)
{
    Vector2 point = CursorPixelPosition(m_Position, p);
    point.x += 5000.0f;
    return CursorStringIndex(point);
}

void TextEditor::GrabGraphicalCursorPos()
{
    graphicalCursorPos = CursorPixelPosition(m_Position, m_CursorIndex);
    graphicalSelectCursorPos = CursorPixelPosition(m_Position, m_SelectIndex);
}

// ---- Focus, pointer selection, scrolling and drawing ----

void TextEditor::DetectFocusChange()
{
    if (m_HasFocus && controlID != GUIUtility::get_keyboardControl())
        OnLostFocus();
    if (!m_HasFocus && controlID == GUIUtility::get_keyboardControl())
        OnFocus();
}

void TextEditor::MoveCursorToPosition(Vector2 cursorPosition)
{
    set_selectIndex(CursorStringIndex(cursorPosition + scrollOffset));
    if (!Event::get_current()->get_shift())
        set_cursorIndex(m_SelectIndex);
    DetectFocusChange();
}

void TextEditor::SelectToPosition(Vector2 cursorPosition)
{
    int32_t i = CursorStringIndex(cursorPosition + scrollOffset);
    if (!m_MouseDragSelectsWholeWords)
    {
        set_cursorIndex(i);
        return;
    }
    const int32_t n = Length();
    if (m_DblClickSnap == DblClickSnapping::Words)
    {
        if (i >= m_DblClickInitPos)
        {
            if (i >= n)
                i = n - 1;
            set_cursorIndex(FindEndOfClassification(i, 1));
            set_selectIndex(FindEndOfClassification(m_DblClickInitPos - 1, -1));
        }
        else
        {
            set_cursorIndex(FindEndOfClassification(i, -1));
            set_selectIndex(FindEndOfClassification(m_DblClickInitPos, 1));
        }
        return;
    }
    if (i >= m_DblClickInitPos)
    {
        set_cursorIndex(i < n ? IndexOfEndOfLine(i) : n);
        set_selectIndex(LastLineFeedAtOrBefore(std::max(m_DblClickInitPos - 2, 0)) + 1);
    }
    else
    {
        set_cursorIndex(i > 0 ? LastLineFeedAtOrBefore(std::max(i - 2, 0)) + 1 : 0);
        set_selectIndex(LastLineFeedAtOrBefore(m_DblClickInitPos));
    }
}

void TextEditor::MouseDragSelectsWholeWords(bool on)
{
    m_MouseDragSelectsWholeWords = on;
    m_DblClickInitPos = m_CursorIndex;
}

void TextEditor::DblClickSnap(DblClickSnapping snapping)
{
    m_DblClickSnap = snapping;
}

void TextEditor::SelectCurrentWord()
{
    const int32_t n = Length();
    set_selectIndex(m_CursorIndex);
    if (n == 0)
        return;
    if (m_CursorIndex >= n)
        set_cursorIndex(n - 1);
    if (m_SelectIndex >= n)
        m_SelectIndex -= 1;
    if (m_CursorIndex < m_SelectIndex)
    {
        set_cursorIndex(FindEndOfClassification(m_CursorIndex, -1));
        set_selectIndex(FindEndOfClassification(m_SelectIndex, 1));
    }
    else
    {
        set_cursorIndex(FindEndOfClassification(m_CursorIndex, 1));
        set_selectIndex(FindEndOfClassification(m_SelectIndex, -1));
    }
    m_bJustSelected = true;
}

void TextEditor::SelectCurrentParagraph()
{
    if (m_CursorIndex < Length())
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex) + 1);
    if (m_SelectIndex != 0)
        set_selectIndex(LastLineFeedAtOrBefore(m_SelectIndex - 1) + 1);
}

void TextEditor::UpdateScrollOffsetIfNeeded(qv::Ref<Event> evt)
{
    const EventType type = evt->get_type();
    if (type != EventType::Repaint && type != EventType::Layout)
        UpdateScrollOffset();
}

void TextEditor::UpdateScrollOffset()
{
    const Rect p = m_Position;
    qv::Ref<RectOffset> pad = style->get_padding();
    const Rect r = pad->Remove(p);
    const float padLeft = static_cast<float>(pad->get_left());
    const float padTop = static_cast<float>(pad->get_top());
    const float padBottom = static_cast<float>(pad->get_bottom());
    graphicalCursorPos = CursorPixelPosition(Rect{0, 0, p.get_width(), p.get_height()}, m_CursorIndex);
    const float contentWidth = style->CalcSize(m_Content).x;
    const float contentHeight = style->CalcHeight(m_Content, p.get_width());
    if (contentWidth < p.get_width())
        scrollOffset.x = 0.0f;
    else if (m_RevealCursor)
    {
        if (graphicalCursorPos.x + 1.0f > scrollOffset.x + r.get_width())
            scrollOffset.x = graphicalCursorPos.x - r.get_width();
        if (graphicalCursorPos.x < scrollOffset.x + padLeft)
            scrollOffset.x = graphicalCursorPos.x - padLeft;
    }
    const float lineHeight = style->get_lineHeight();
    if (contentHeight < r.get_height())
        scrollOffset.y = 0.0f;
    else if (m_RevealCursor)
    {
        if (graphicalCursorPos.y + lineHeight > scrollOffset.y + r.get_height() + padTop)
            scrollOffset.y = graphicalCursorPos.y - r.get_height() - padTop + lineHeight;
        if (graphicalCursorPos.y < scrollOffset.y + padTop)
            scrollOffset.y = graphicalCursorPos.y - padTop;
    }
    if (scrollOffset.y > 0.0f && r.get_height() > contentHeight - scrollOffset.y)
        scrollOffset.y = contentHeight - r.get_height() - padTop - padBottom;
    if (scrollOffset.y <= 0.0f)
        scrollOffset.y = 0.0f;
    m_RevealCursor = false;
}

void TextEditor::DrawCursor(qv::Ref<System::String> newText)
{
    qv::Ref<System::String> realText = Text();
    int32_t drawn = m_CursorIndex;
    qv::Ref<System::String> composition = Input::get_compositionString();
    const bool composing = !composition.IsNull() && composition->Length() > 0;
    if (composing)
    {
        m_Content->set_text(System::String::Concat(newText->Substring(0, m_CursorIndex), composition,
                                                   newText->Substring(m_SelectIndex)));
        drawn += composition->Length();
    }
    else
    {
        m_Content->set_text(newText);
    }
    const Rect p = m_Position;
    graphicalCursorPos = CursorPixelPosition(Rect{0, 0, p.get_width(), p.get_height()}, drawn);
    const Vector2 contentOffset = style->get_contentOffset();
    style->set_contentOffset(contentOffset - scrollOffset);
    style->set_Internal_clipOffset(scrollOffset);
    Input::set_compositionCursorPos(
        Vector2{graphicalCursorPos.x + p.get_x() - scrollOffset.x,
                graphicalCursorPos.y + p.get_y() + style->get_lineHeight() - scrollOffset.y});
    if (composing)
        style->DrawWithTextSelection(p, m_Content, controlID, m_CursorIndex, m_CursorIndex + composition->Length(),
                                     true);
    else
        style->DrawWithTextSelection(p, m_Content, controlID, m_CursorIndex, m_SelectIndex);
    style->set_contentOffset(contentOffset);
    style->set_Internal_clipOffset(Vector2{0, 0});
    m_Content->set_text(realText);
}
} // namespace TarvoEngine

// The members generated from TextEditor.api.
#include "Managed/TarvoEngine/TextEditor.api.inc"
