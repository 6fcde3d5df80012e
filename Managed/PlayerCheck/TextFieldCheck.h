#pragma once
// TextFieldCheck, in the text-field data: one GUI.TextField at (16, 16, 160, 28) in the built-in
// skin, edited through the on-screen keyboard its press opens; it reports "TextFieldCheck: text "T""
// whenever the field returns another text and "TextFieldCheck: changed" in the pass that commits.
// TextFieldLabelCheck, in the text-field-label data: "Tarvo" drawn by GUI.Label in the skin's text
// field style in the same rectangle, the picture the edited field must match.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
#define PLAYER_CHECK_TEXT_FIELD_FIELDS(F) F(private, qv::Ref<System::String>, m_Text, System::String::Empty())
class TextFieldCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextFieldCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextFieldCheck, PLAYER_CHECK_TEXT_FIELD_FIELDS)
  public:
    void OnGUI();
};
#undef PLAYER_CHECK_TEXT_FIELD_FIELDS

class TextFieldLabelCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextFieldLabelCheck, TarvoEngine::GameBehaviour)
  public:
    void OnGUI();
};
} // namespace PlayerCheck
