/*
 * Holds an editable text apart from the label that displays it, and adds saving and character
 * filtering on top. Typed characters arrive in OnInput, and on phone platforms Update polls the
 * touch keyboard instead; both pass them through charFilter into text, redraw with UpdateLabel and
 * may end in Submit. The label can carry a caret, a mask or the default text, none of which belong
 * in text. Methods that need the label call Init first, and it runs once. SavedTextInputWidget
 * hooks the submit callback to store the text, and InputValidator supplies the filter.
 */
#include "Game/UI/Widgets/TextInputWidget.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_NESTED_DELEGATE(Game::TextInputWidget::SubmitCallback, "", "SubmitCallback", Game::TextInputWidget)
QV_DEFINE_NESTED_DELEGATE(Game::TextInputWidget::CharFilter, "", "CharFilter", Game::TextInputWidget)
QV_DEFINE_TYPE(Game::TextInputWidget, "", "TextInputWidget")
{
    // These two are registered as virtual because SavedTextInputWidget has its own versions.
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&TextInputWidget::GetText>("GetText", kVirtual);
    t.Method<&TextInputWidget::SetText>("SetText", kVirtual);
    t.Method<&TextInputWidget::IsSelected>("IsSelected");
    t.Method<&TextInputWidget::SetSelected>("SetSelected");
    t.Method<&TextInputWidget::GetDefaultText>("GetDefaultText");
    t.Method<&TextInputWidget::SetDefaultText>("SetDefaultText");
    t.Method<&TextInputWidget::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&TextInputWidget::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&TextInputWidget::OnSelect>("OnSelect", qv::kMethodAttrPrivate);
    t.Method<&TextInputWidget::OnInput>("OnInput", qv::kMethodAttrPrivate);
    t.Method<&TextInputWidget::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::SavedTextInputWidget, "", "SavedTextInputWidget")
{
    constexpr uint32_t kVirtual = qv::kMethodAttrPublic | qv::kMethodAttrVirtual;
    t.Method<&SavedTextInputWidget::GetText>("GetText", kVirtual);
    t.Method<&SavedTextInputWidget::SetText>("SetText", kVirtual);
    t.Method<&SavedTextInputWidget::SaveText>("SaveText");
    t.Method<&SavedTextInputWidget::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SavedTextInputWidget::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::InputValidator, "", "InputValidator")
{
    t.Method<&InputValidator::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&InputValidator::FilterChar>("FilterChar");
}

namespace Game
{
using System::String;
using TarvoEngine::Color;
using TarvoEngine::GameObject;
using TarvoEngine::Input;
using TarvoEngine::KeyCode;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
namespace L = GraphRuntimeLiterals;

namespace
{
// First half of a UTF-16 pair; the second half has the range below. The two must stay together
// whenever text is cut, deleted or filtered.
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
// Units of the code point starting at i: 2 for a whole pair, else 1.
int32_t CodePointUnits(const char16_t* s, int32_t i, int32_t n)
{
    return i + 1 < n && IsHighSurrogate(s[i]) && IsLowSurrogate(s[i + 1]) ? 2 : 1;
}
// Chooses the input path: when true, OnSelect opens a touch keyboard and OnInput ignores typed
// characters.
bool IsPhonePlatform()
{
    const int32_t p = TarvoEngine::Application::get_platform();
    return p == 8 || p == 11;
}
// Null reads as empty, which also makes SameText treat null and empty as equal.
std::u16string ViewOf(const qv::Ref<String>& s)
{
    return s.IsNull() ? std::u16string() : std::u16string(s->View());
}
bool SameText(const qv::Ref<String>& a, const qv::Ref<String>& b)
{
    return ViewOf(a) == ViewOf(b);
}
// The event camera delivering this frame's messages, else the main handler.
qv::Ref<WidgetEventCamera> ProcessingCamera()
{
    qv::Ref<WidgetEventCamera> ec = WidgetEventCamera::S().activeEventCamera;
    return qv::IsLive(ec.get()) ? ec : WidgetEventCamera::get_MainHandler();
}
} // namespace

// ---- TextInputWidget ----

qv::Ref<String> TextInputWidget::CutToLength(qv::Ref<String> s, int32_t length)
{
    // Length counts UTF-16 units, not visible characters. A negative length means no limit.
    if (s.IsNull() || length < 0 || s->Length() <= length)
        return s;
    // A cut between the halves of a pair moves back by one: four letters and a pair are 6 units,
    // and a limit of 5 leaves the four letters. Reading the unit at cut is in range because the
    // string is longer than length.
    int32_t cut = length;
    if (cut > 0 && IsHighSurrogate(s->Chars()[cut - 1]) && IsLowSurrogate(s->Chars()[cut]))
        --cut;
    return s->Substring(0, cut);
}

void TextInputWidget::Init()
{
    // Cleared before anything can fail, so a missing label is reported once and later calls do not
    // search again.
    needsInit = false;
    if (!qv::IsLive(textLabel.get()))
        textLabel = get_gameObject()->GetComponentInChildren<LabelWidget>();
    if (!qv::IsLive(textLabel.get()))
    {
        textLabel = nullptr;
        GameDebug::Warn(String::Concat(L::TextInputNoLabel(), get_gameObject()->get_name()), this);
        set_enabled(false);
        return;
    }
    if (startWithLabelText)
        text = textLabel->GetText();
    // What the label shows at set-up becomes the placeholder for an empty field.
    defaultText = textLabel->GetText();
    idleColor = textLabel->get_Colour();
    textLabel->SetEncoding(false);
    if (textLabel->IsPassword() != maskText)
        textLabel->SetPassword(maskText);
    // UpdateLabel changes pivot and x when a line overflows; RestoreLabel needs these values to
    // undo that.
    originalPivot = static_cast<int32_t>(textLabel->get_Pivot());
    originalX = textLabel->get_CachedTransform()->get_localPosition().x;
}

qv::Ref<String> TextInputWidget::GetText()
{
    if (needsInit)
        Init();
    return text;
}

// Sets the text from code: charFilter is not asked, maxLength is not applied and no change message
// goes out.
void TextInputWidget::SetText(qv::Ref<String> value)
{
    if (needsInit)
        Init();
    text = value.IsNull() ? String::Empty() : value;
    // Keeps an open keyboard in step. Otherwise the next Update would see a difference and take
    // the keyboard's old text back.
    if (!touchKeyboard.IsNull())
        touchKeyboard->set_text(GetText());
    if (!qv::IsLive(textLabel.get()))
        return;
    // An empty value shows the default text, while text itself stays empty.
    const qv::Ref<String> shown = String::IsNullOrEmpty(value) ? defaultText : value;
    const bool selected = IsSelected();
    textLabel->SetEncoding(false);
    textLabel->SetText(selected ? String::Concat(shown, caret) : shown);
    textLabel->SetShowLastPasswordChar(selected);
    textLabel->SetColor(selected || !SameText(shown, defaultText) ? editColor : idleColor);
}

bool TextInputWidget::IsSelected()
{
    return qv::CompareRefs(WidgetEventCamera::get_Selected().get(), get_gameObject().get());
}

// The selection is held by WidgetEventCamera and not in a field here; IsSelected reads it back
// from there.
void TextInputWidget::SetSelected(bool select)
{
    WidgetEventCamera::SetSelection(this, select);
}

void TextInputWidget::SetDefaultText(qv::Ref<String> value)
{
    // The label must be compared with the old default before that is replaced, so that only a
    // displayed placeholder changes and typed text stays.
    if (qv::IsLive(textLabel.get()) && SameText(textLabel->GetText(), defaultText))
        textLabel->SetText(value);
    defaultText = value;
}

void TextInputWidget::OnEnable()
{
    // OnSelect ignores a disabled field, so one that was highlighted in the meantime catches up
    // here.
    if (WidgetEventCamera::HasHighlight(get_gameObject()))
        OnSelect(true);
}

void TextInputWidget::OnDisable()
{
    if (WidgetEventCamera::HasHighlight(get_gameObject()))
        OnSelect(false);
}

void TextInputWidget::OnSelect(bool selected)
{
    if (needsInit)
        Init();
    if (!qv::IsLive(textLabel.get()) || !get_enabled() || !get_gameObject()->get_activeInHierarchy())
        return;
    if (selected)
    {
        // A label still showing the default counts as empty, unless the field is meant to start
        // with the label's text. With default "Name", a label reading "Name" gives an empty text
        // and one reading "Ann" gives "Ann".
        text =
            startWithLabelText || !SameText(textLabel->GetText(), defaultText) ? textLabel->GetText() : String::Empty();
        textLabel->SetColor(editColor);
        // Deselecting an empty field switches the mask off to show the default text, so it has to
        // come back on here.
        if (maskText && !textLabel->IsPassword())
            textLabel->SetPassword(true);
        if (IsPhonePlatform())
        {
            // A masked field ignores keyboardType and useAutoCorrect.
            touchKeyboard =
                maskText ? TarvoEngine::TouchScreenKeyboard::Open(text, TarvoEngine::TouchScreenKeyboardType::Default,
                                                                  false, false, true)
                         : TarvoEngine::TouchScreenKeyboard::Open(
                               text, static_cast<TarvoEngine::TouchScreenKeyboardType>(keyboardType), useAutoCorrect);
        }
        else
        {
            Input::set_imeCompositionMode(TarvoEngine::IMECompositionMode::On);
            qv::Ref<TarvoEngine::Camera> camera = WidgetEventCamera::S().activeCamera;
            if (qv::IsLive(camera.get()))
            {
                // Places the IME composition cursor at the label: a corner in the label's own
                // space is taken to world space and then to screen coordinates.
                const Vector2 offset = textLabel->get_PivotOffset();
                const Vector2 size = textLabel->get_RelativeSize();
                const Vector3 world =
                    textLabel->get_CachedTransform()->TransformPoint(Vector3{offset.x, offset.y + size.y, 0.0f});
                const Vector3 screen = camera->WorldToScreenPoint(world);
                Input::set_compositionCursorPos(Vector2{screen.x, screen.y});
            }
        }
        UpdateLabel();
        return;
    }
    // Deselected. The keyboard is let go as well: a deactivated keyboard reads as done, which must
    // not submit a field nobody edits any more.
    if (!touchKeyboard.IsNull())
    {
        touchKeyboard->set_active(false);
        touchKeyboard = nullptr;
    }
    // An empty field goes back to its default text in the idle colour, unmasked so that it can be
    // read.
    if (String::IsNullOrEmpty(text))
    {
        textLabel->SetText(defaultText);
        textLabel->SetColor(idleColor);
        if (textLabel->IsPassword())
            textLabel->SetPassword(false);
    }
    else
        textLabel->SetText(text);
    textLabel->SetShowLastPasswordChar(false);
    Input::set_imeCompositionMode(TarvoEngine::IMECompositionMode::Off);
    // Undoes the right-hand pivot that a long line may have received while being edited.
    RestoreLabel();
}

// Adds one code point of one or two units to target and returns false if the filter refuses it.
// The filter sees what target holds so far and only the first unit; 0 means refused, and another
// value replaces the character.
bool TextInputWidget::AppendFiltered(std::u16string& target, const char16_t* chars, int32_t count)
{
    char16_t first = chars[0];
    if (!charFilter.IsNull())
    {
        first = charFilter->Invoke(String::FromUtf16(target), first);
        if (first == 0)
            return false;
    }
    target.push_back(first);
    // The second half of a pair goes with its first when the validator kept it unchanged.
    if (count == 2 && first == chars[0])
        target.push_back(chars[1]);
    return true;
}

void TextInputWidget::SendInputChanged()
{
    // The message goes to this object with the field itself as argument, and it is fine if nobody
    // listens.
    get_gameObject()->SendMessage(UiMessages::InputChanged(), this,
                                  TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

// Walks through the typed characters by code point. text is read again for each one, since a
// receiver of the change message may have replaced it.
void TextInputWidget::OnInput(qv::Ref<String> typed)
{
    if (needsInit)
        Init();
    if (!IsSelected() || !get_enabled() || !get_gameObject()->get_activeInHierarchy() || IsPhonePlatform() ||
        typed.IsNull())
        return;
    const std::u16string input = ViewOf(typed);
    const int32_t n = int32_t(input.size());
    bool submit = false;
    for (int32_t i = 0; i < n && !submit;)
    {
        const int32_t units = CodePointUnits(input.data(), i, n);
        const char16_t ch = input[size_t(i)];
        // Advanced before the character is handled, so that the continue statements below cannot
        // repeat it.
        i += units;
        if (ch == kReturn || ch == kLineFeed)
        {
            qv::Ref<WidgetEventCamera> ec = ProcessingCamera();
            // Return submits when one of the camera's submit keys is Return, or when there is no
            // event camera to ask.
            const bool returnSubmits = !qv::IsLive(ec.get()) || ec->submitKeyA == kReturn || ec->submitKeyB == kReturn;
            const bool multiLine = qv::IsLive(textLabel.get()) && textLabel->IsMultiLine();
            const bool control =
                Input::GetKey(static_cast<KeyCode>(kLeftControl)) || Input::GetKey(static_cast<KeyCode>(kRightControl));
            // In a multi-line field, holding Control makes Return a line break instead of a
            // submit.
            if (returnSubmits && !(multiLine && control))
            {
                // Whatever follows the Return in the same input is dropped: "ab", Return, "cd"
                // submits "ab".
                submit = true;
                break;
            }
            char16_t kept = ch;
            if (!charFilter.IsNull())
                kept = charFilter->Invoke(text, ch);
            // The filter can refuse the Return as well, and then nothing changes.
            if (kept == 0)
                continue;
            if (kept == kReturn || kept == kLineFeed)
            {
                if (multiLine)
                    text = String::Concat(text, L::TextInputLineBreak());
                SendInputChanged();
                continue;
            }
            // The filter turned the Return into an ordinary character, which is added like any
            // other.
            std::u16string t = ViewOf(text);
            t.push_back(kept);
            text = String::FromUtf16(t);
            SendInputChanged();
            continue;
        }
        if (ch == kBackspace)
        {
            if (!String::IsNullOrEmpty(text))
            {
                const int32_t len = text->Length();
                // Backspace removes a whole pair, since a lone half would not be a valid
                // character.
                const bool pair =
                    len >= 2 && IsLowSurrogate(text->Chars()[len - 1]) && IsHighSurrogate(text->Chars()[len - 2]);
                text = text->Substring(0, len - (pair ? 2 : 1));
                SendInputChanged();
            }
            continue;
        }
        // Return, line feed and backspace were dealt with above; the remaining control characters
        // are dropped.
        if (ch < 32)
            continue;
        std::u16string t = ViewOf(text);
        // i already points past this character, hence the step back by units.
        if (!AppendFiltered(t, input.data() + (i - units), units))
            continue;
        text = String::FromUtf16(t);
        SendInputChanged();
    }
    // Has to come before Submit, because the cut to maxLength happens in here and receivers should
    // get the shortened text.
    UpdateLabel();
    if (submit)
        Submit();
}

// Hands the text first to the callback and then to the target object, and finally gives up the
// selection. While receivers run, the static submitting tells them which field is calling.
void TextInputWidget::Submit()
{
    {
        // A receiver may submit another field: the outer one is submitting again afterwards, also
        // when a receiver throws.
        struct Restore
        {
            qv::Ref<TextInputWidget> previous;
            ~Restore() { TextInputWidget::S().submitting = previous; }
        } restore{S().submitting};
        S().submitting = this;
        if (!submitCallback.IsNull())
            submitCallback->Invoke(text);
        // The fallback is stored, so later submits go to this object too.
        if (!qv::IsLive(submitTarget.get()))
            submitTarget = get_gameObject();
        submitTarget->SendMessage(submitMessage, text, TarvoEngine::SendMessageOptions::DontRequireReceiver);
    }
    // The inner block has ended by now, so submitting already holds its earlier value when the
    // deselection runs.
    SetSelected(false);
}

// Polls the touch keyboard; without an open one there is nothing to do.
void TextInputWidget::Update()
{
    if (touchKeyboard.IsNull())
        return;
    if (!SameText(touchKeyboard->get_text(), text))
    {
        const std::u16string typed = ViewOf(touchKeyboard->get_text());
        const int32_t n = int32_t(typed.size());
        // The keyboard can change text at any position, so all of it is filtered again from the
        // start, each character against the part already accepted. Under the integer rule "1-2"
        // becomes "12", because the minus no longer comes first.
        std::u16string rebuilt;
        for (int32_t i = 0; i < n;)
        {
            const int32_t units = CodePointUnits(typed.data(), i, n);
            AppendFiltered(rebuilt, typed.data() + i, units);
            i += units;
        }
        text = String::FromUtf16(rebuilt);
        if (maxLength > 0)
            text = CutToLength(text, maxLength);
        UpdateLabel();
        // The accepted text goes back to the keyboard; otherwise a refused character would count
        // as a new change on every Update.
        if (!SameText(touchKeyboard->get_text(), text))
            touchKeyboard->set_text(text);
        SendInputChanged();
    }
    if (touchKeyboard->get_done())
    {
        // Released before Submit, so that the next Update cannot submit again and a receiver's
        // SetText does not write to a finished keyboard.
        touchKeyboard = nullptr;
        Submit();
    }
}

// Redraws the label from text and enforces maxLength for typed and touch input alike. The default
// text is left to SetText and OnSelect.
void TextInputWidget::UpdateLabel()
{
    if (needsInit)
        Init();
    if (maxLength > 0)
        text = CutToLength(text, maxLength);
    if (!qv::IsLive(textLabel.get()))
        return;
    qv::Ref<WidgetFont> font = textLabel->GetFont();
    if (!qv::IsLive(font.get()))
        return;
    const bool selected = IsSelected();
    qv::Ref<String> shown = text;
    if (selected)
    {
        if (maskText)
        {
            const std::u16string t = ViewOf(text);
            // One mask per code point, so a surrogate pair does not show up as two characters.
            int32_t points = 0;
            for (int32_t i = 0, n = int32_t(t.size()); i < n; i += CodePointUnits(t.data(), i, n))
                ++points;
            const std::u16string mask = ViewOf(String::FromUtf8(Names::kPasswordMask));
            std::u16string masked;
            for (int32_t k = 0; k < points; ++k)
                masked += mask;
            shown = String::FromUtf16(masked);
        }
        // Added after masking, so the IME composition and the caret stay readable; neither is
        // stored in text.
        shown = String::Concat(shown, Input::get_compositionString(), caret);
    }
    textLabel->SetEncoding(false);
    if (!textLabel->GetShrinkToFit())
    {
        const float scale = textLabel->get_CachedTransform()->get_localScale().x;
        // Dividing by the label's scale gives the width in the font's units: a line width of 200
        // at scale 20 is 10.
        const float width = float(textLabel->GetLineWidth()) / scale;
        if (!textLabel->IsMultiLine())
        {
            qv::Ref<String> tail = font->TailThatFits(shown, width, false, 0);
            // A different result means the line is too long. Only the part that fits is then
            // shown, while text keeps everything.
            if (!SameText(tail, shown))
            {
                WidgetPivot grown = WidgetPivot(originalPivot);
                // Left-hand pivots switch to the right-hand one at the same height, so that the
                // line is anchored at its end, where the caret is. Other pivots stay as they are.
                switch (WidgetPivot(originalPivot))
                {
                case WidgetPivot::TopLeft:
                    grown = WidgetPivot::TopRight;
                    break;
                case WidgetPivot::BottomLeft:
                    grown = WidgetPivot::BottomRight;
                    break;
                case WidgetPivot::Left:
                    grown = WidgetPivot::Right;
                    break;
                default:
                    break;
                }
                if (grown != WidgetPivot(originalPivot))
                {
                    textLabel->set_Pivot(grown);
                    qv::Ref<TarvoEngine::Transform> t = textLabel->get_CachedTransform();
                    Vector3 p = t->get_localPosition();
                    // Counted from the saved x and not the current one, or each redraw would push
                    // the label further. A saved x of 10 and a width of 200 give 210.
                    p.x = originalX + float(textLabel->GetLineWidth());
                    t->set_localPosition(p);
                }
                shown = tail;
            }
            else
                RestoreLabel();
        }
        else
            shown = font->WrapLines(shown, width, 0, false, 0);
    }
    textLabel->SetText(shown);
    textLabel->SetShowLastPasswordChar(selected);
}

void TextInputWidget::RestoreLabel()
{
    if (!qv::IsLive(textLabel.get()))
        return;
    textLabel->set_Pivot(WidgetPivot(originalPivot));
    qv::Ref<TarvoEngine::Transform> t = textLabel->get_CachedTransform();
    Vector3 p = t->get_localPosition();
    // Only x is put back; y and z keep the values they have now.
    p.x = originalX;
    t->set_localPosition(p);
}

// ---- SavedTextInputWidget ----

bool SavedTextInputWidget::KeepsText()
{
    // Masked text is kept out of the preferences, and without a key there is no place to store it.
    return !String::IsNullOrEmpty(prefsKey) && !maskText;
}

qv::Ref<String> SavedTextInputWidget::GetText()
{
    return TextInputWidget::GetText();
}

void SavedTextInputWidget::SetText(qv::Ref<String> value)
{
    TextInputWidget::SetText(value);
    // Each change made from code is stored at once; typed text is stored on submit and in
    // OnDisable.
    SaveText(value);
}

void SavedTextInputWidget::SaveText(qv::Ref<String> value)
{
    if (KeepsText())
        TarvoEngine::PlayerPrefs::SetString(prefsKey, value.IsNull() ? String::Empty() : value);
}

void SavedTextInputWidget::Start()
{
    // Takes the single callback slot, replacing what was there, so that Submit stores the text.
    submitCallback = qv::MakeDelegate<SubmitCallback, &SavedTextInputWidget::SaveText>(this);
    if (maskText)
    {
        GameDebug::Warn(String::Concat(L::SavedInputMasked(), get_gameObject()->get_name()), this);
        return;
    }
    if (KeepsText() && TarvoEngine::PlayerPrefs::HasKey(prefsKey))
    {
        qv::Ref<String> stored = TarvoEngine::PlayerPrefs::GetString(prefsKey);
        // Cut here because SetText applies no limit, and a stored text may be longer than
        // maxLength allows. SetText also writes the shortened text back to the preferences.
        SetText(maxLength > 0 ? CutToLength(stored, maxLength) : stored);
    }
}

void SavedTextInputWidget::OnDisable()
{
    TextInputWidget::OnDisable();
    // Before its set-up the field holds nothing typed, and a set-up here could meet a label that is
    // being torn down with it.
    if (!needsInit)
        SaveText(GetText());
}

// ---- InputValidator ----

void InputValidator::Start()
{
    input = GetComponent<TextInputWidget>();
    if (!qv::IsLive(input.get()))
    {
        input = nullptr;
        GameDebug::Warn(String::Concat(L::ValidatorNoInput(), get_gameObject()->get_name()), this);
        set_enabled(false);
        return;
    }
    // Takes over the field's only filter slot, so a filter set earlier no longer applies.
    input->charFilter = qv::MakeDelegate<TextInputWidget::CharFilter, &InputValidator::FilterChar>(this);
}

// Judges ch as the next character after current: returns it, a replacement, or 0 to refuse it. The
// rules below accept no surrogate half, so AppendFiltered drops such a pair as a whole.
char16_t InputValidator::FilterChar(qv::Ref<String> current, char16_t ch)
{
    // The field keeps its delegate when this component is disabled, so the check has to be made
    // here.
    if (rule == kNone || !get_enabled())
        return ch;
    const std::u16string t = ViewOf(current);
    const bool digit = ch >= u'0' && ch <= u'9';
    const bool lower = ch >= u'a' && ch <= u'z';
    const bool upper = ch >= u'A' && ch <= u'Z';
    switch (rule)
    {
    case kInteger:
    case kDecimal:
        // A minus is accepted only at the very start: "-5" passes, but the minus in "5-" does not.
        if (digit || (ch == u'-' && t.empty()))
            return ch;
        // One decimal point at most, and it may also come first: in "1.5." the last one is
        // refused.
        if (rule == kDecimal && ch == u'.' && (current.IsNull() || current->IndexOf(L::ValidatorDecimalPoint()) < 0))
            return ch;
        return 0;
    case kAlphanumeric:
        return digit || lower || upper ? ch : 0;
    case kUsername:
        // Capitals are folded to lower case instead of being refused, so "Bob7" is entered as
        // "bob7".
        if (upper)
            return char16_t(ch - u'A' + u'a');
        return digit || lower ? ch : 0;
    case kName:
    {
        const char16_t apostrophe = L::ValidatorApostrophe()->Chars()[0];
        // 0 stands for the start of the text, where the same capital rule applies as after a
        // space.
        const char16_t prev = t.empty() ? 0 : t.back();
        if (lower || upper)
        {
            // A word starts with a capital and goes on in lower case: "aNN lee" becomes "Ann Lee".
            if (prev == 0 || prev == u' ')
                return upper ? ch : char16_t(ch - u'a' + u'A');
            // After an apostrophe the typed case stays, so both "O'Neil" and "O'neil" can be
            // entered.
            if (prev == apostrophe && upper)
                return ch;
            return lower ? ch : char16_t(ch - u'A' + u'a');
        }
        // No space at the start, after another space or straight after an apostrophe.
        if (ch == u' ')
            return prev != 0 && prev != u' ' && prev != apostrophe ? ch : 0;
        // Needs a preceding character other than a space, and the whole text may hold only one.
        if (ch == apostrophe)
            return prev != 0 && prev != u' ' && prev != apostrophe &&
                           (current.IsNull() || current->IndexOf(L::ValidatorApostrophe()) < 0)
                       ? ch
                       : 0;
        return 0;
    }
    // An unknown rule refuses everything, unlike kNone, which lets everything through.
    default:
        return 0;
    }
}
} // namespace Game
