#pragma once
// Text fields. A TextInputWidget turns a label into an editable field: selected by the event
// camera it opens the on-screen keyboard (phone platforms) and mirrors its text, elsewhere it
// takes the typed characters of the event camera's input message; it shows a caret or its default
// text, masks passwords, keeps the end of a long single line in view (re-anchored to grow to the
// left), filters characters through a validator and submits through its callback and a message.
// Every edit and cut keeps whole code points: a surrogate pair is never split.
//
// SavedTextInputWidget keeps its text in the player preferences (none for a password field);
// InputValidator is a ready-made validator for the field on its object.
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Input.h"
#include "Platform/ClassLibrary/System/Delegates.h"

#include <string>

namespace Game
{
struct TextSubmitCallback final : qv::DelegateOf<void(qv::Ref<System::String>)>
{
    QV_DELEGATE(TextSubmitCallback, void(qv::Ref<System::String>))
};
// The character to insert, 0 to refuse it (the result is that of the last target).
struct TextCharFilter final : qv::DelegateOf<char16_t(qv::Ref<System::String>, char16_t)>
{
    QV_DELEGATE(TextCharFilter, char16_t(qv::Ref<System::String>, char16_t))
};

#define GAME_TEXT_INPUT_WIDGET_FIELDS(F)                                                                               \
    F(public, qv::Ref<LabelWidget>, textLabel, )                                                                       \
    F(public, int32_t, maxLength, )                                                                                    \
    F(public, qv::Ref<System::String>, caret, GraphRuntimeLiterals::TextInputCaret())                                  \
    F(public_nonserialized, qv::Ref<TextCharFilter>, charFilter, )                                                     \
    F(public, int32_t, keyboardType, )                                                                                 \
    F(public, bool, maskText, )                                                                                        \
    F(public, bool, useAutoCorrect, )                                                                                  \
    F(public, bool, startWithLabelText, )                                                                              \
    F(public, TarvoEngine::Color, editColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                             \
    F(public, qv::Ref<TarvoEngine::GameObject>, submitTarget, )                                                        \
    F(public, qv::Ref<System::String>, submitMessage, GraphRuntimeLiterals::SubmitMessage())                           \
    F(public_nonserialized, qv::Ref<TextSubmitCallback>, submitCallback, )                                             \
    F(protected_nonserialized, qv::Ref<System::String>, text, System::String::Empty())                                 \
    F(public, qv::Ref<System::String>, defaultText, System::String::Empty())                                           \
    F(private_nonserialized, TarvoEngine::Color, idleColor, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))              \
    F(private_nonserialized, int32_t, originalPivot, 3)                                                                \
    F(private_nonserialized, float, originalX, )                                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::TouchScreenKeyboard>, touchKeyboard, )                               \
    F(protected_nonserialized, bool, needsInit, true)
#define GAME_TEXT_INPUT_WIDGET_STATICS(F) F(public, qv::Ref<TextInputWidget>, submitting, )
class TextInputWidget : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextInputWidget, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextInputWidget, GAME_TEXT_INPUT_WIDGET_FIELDS)
    QV_STATICS(TextInputWidget, GAME_TEXT_INPUT_WIDGET_STATICS)
  public:
    using SubmitCallback = TextSubmitCallback;
    using CharFilter = TextCharFilter;
    static constexpr char16_t kReturn = 13, kLineFeed = 10, kBackspace = 8;
    static constexpr int32_t kLeftControl = 306, kRightControl = 305;

    qv::Ref<LabelWidget> get_Label() const { return textLabel; }
    // Set-up first when needed.
    virtual qv::Ref<System::String> GetText();
    // Null or empty shows the default text; the caret follows while selected.
    virtual void SetText(qv::Ref<System::String> value);
    bool IsSelected();
    // False clears the selection only when this object is the selected one.
    void SetSelected(bool select);
    qv::Ref<System::String> GetDefaultText() const { return defaultText; }
    // A label still showing the old default shows the new one.
    void SetDefaultText(qv::Ref<System::String> value);

    void OnEnable();
    void OnDisable();
    void OnSelect(bool selected);
    void OnInput(qv::Ref<System::String> typed);
    void Update();

  protected:
    void Init();
    void UpdateLabel();
    void RestoreLabel();
    void Submit();
    // The text with the last whole code point removed, or cut to at most `length` units without
    // splitting a pair.
    static qv::Ref<System::String> CutToLength(qv::Ref<System::String> s, int32_t length);

  private:
    // Appends one character (a pair as one) after the validator; false when refused.
    bool AppendFiltered(std::u16string& target, const char16_t* chars, int32_t count);
    void SendInputChanged();
};
#undef GAME_TEXT_INPUT_WIDGET_FIELDS
#undef GAME_TEXT_INPUT_WIDGET_STATICS

#define GAME_SAVED_TEXT_INPUT_WIDGET_FIELDS(F) F(public, qv::Ref<System::String>, prefsKey, )
// Loads its text at Start and stores it on every SetText, every submit and when disabled; an empty
// key, or a password field (one warning at Start), stores and loads nothing.
class SavedTextInputWidget final : public TextInputWidget
{
    QV_CLASS(SavedTextInputWidget, TextInputWidget)
    QV_FIELDS(SavedTextInputWidget, GAME_SAVED_TEXT_INPUT_WIDGET_FIELDS)
  public:
    qv::Ref<System::String> GetText() override;
    void SetText(qv::Ref<System::String> value) override;
    void SaveText(qv::Ref<System::String> value);
    void Start();
    void OnDisable();

  private:
    bool KeepsText();
};
#undef GAME_SAVED_TEXT_INPUT_WIDGET_FIELDS

#define GAME_INPUT_VALIDATOR_FIELDS(F)                                                                                 \
    F(public, int32_t, rule, )                                                                                         \
    F(private_nonserialized, qv::Ref<TextInputWidget>, input, )
// Rules: 0 none, 1 integer, 2 decimal number, 3 letters and digits, 4 user name (lower-case
// letters and digits), 5 a person's name. Without a field on its object it warns once and
// disables itself.
class InputValidator final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(InputValidator, TarvoEngine::GameBehaviour)
    QV_FIELDS(InputValidator, GAME_INPUT_VALIDATOR_FIELDS)
  public:
    static constexpr int32_t kNone = 0, kInteger = 1, kDecimal = 2, kAlphanumeric = 3, kUsername = 4, kName = 5;
    void Start();
    char16_t FilterChar(qv::Ref<System::String> current, char16_t ch);
};
#undef GAME_INPUT_VALIDATOR_FIELDS
} // namespace Game
